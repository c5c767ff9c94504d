#include "notepad/ui/notes_busy_box.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

namespace brindle {

NotesBusyBox::NotesBusyBox(QWidget* parent, const QString& title, const QString& text) : QDialog(parent)
{
    setWindowTitle(title);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0); // the work gives no progress: a moving bar
    bar->setTextVisible(false);
    layout->addWidget(bar);
    setMinimumWidth(340);
    QTimer::singleShot(kShowDelayMs, this, [this] {
        show();
        raise();
    });
}

} // namespace brindle

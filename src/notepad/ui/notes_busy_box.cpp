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
    show_timer_ = new QTimer(this);
    show_timer_->setSingleShot(true);
    connect(show_timer_, &QTimer::timeout, this, [this] {
        show();
        raise();
    });
    show_timer_->start(kShowDelayMs);
}

void NotesBusyBox::end()
{
    // Its deletion waits for the event loop that asked for it, which a
    // message box of the outcome may keep from running for a while.
    show_timer_->stop();
    hide();
    deleteLater();
}

} // namespace brindle

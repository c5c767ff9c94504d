#include "notepad/ui/notes_load_busy_box.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace brindle {

NotesLoadBusyBox::NotesLoadBusyBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("正在载入记事本"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("正在读取并解密本地记事本…（记事较多时需要几秒）"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0); // the read gives no progress: a moving bar
    bar->setTextVisible(false);
    layout->addWidget(bar);
    setMinimumWidth(340);
}

} // namespace brindle

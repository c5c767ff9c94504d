#include "Calendar/app/cloud_transfer_busy_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace brindle {

CloudTransferBusyBox::CloudTransferBusyBox(QWidget* parent, bool upload, const QString& data_set) : QDialog(parent)
{
    setWindowTitle(upload ? QStringLiteral("正在上传") : QStringLiteral("正在下载"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(upload ? QStringLiteral("正在把「%1」数据加密后上传到云端…").arg(data_set)
                              : QStringLiteral("正在从云端取回「%1」数据…（完成前本地数据不会改动）").arg(data_set));
    text_->setWordWrap(true);
    layout->addWidget(text_);
    auto* bar = new QProgressBar;
    bar->setRange(0, 0); // no size is known in advance: a moving bar
    bar->setTextVisible(false);
    layout->addWidget(bar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_btn_ = new QPushButton(QStringLiteral("取消"));
    connect(cancel_btn_, &QPushButton::clicked, this, [this] { ask_cancel(); });
    buttons->addWidget(cancel_btn_);
    layout->addLayout(buttons);
    setMinimumWidth(340);
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
        owner->installEventFilter(this);
}

bool CloudTransferBusyBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && isVisible())
        raise_soon();
    return QDialog::eventFilter(watched, event);
}

void CloudTransferBusyBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    raise_soon();
}

void CloudTransferBusyBox::raise_soon()
{
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            raise();
    });
}

QString CloudTransferBusyBox::text() const
{
    return text_->text();
}

void CloudTransferBusyBox::reject()
{
    ask_cancel();
}

void CloudTransferBusyBox::ask_cancel()
{
    if (cancel_asked_)
        return;
    cancel_asked_ = true;
    cancel_btn_->setEnabled(false);
    text_->setText(QStringLiteral("正在取消…"));
    emit cancelRequested();
}

} // namespace brindle

#include "moc_cloud_transfer_busy_box.cpp"

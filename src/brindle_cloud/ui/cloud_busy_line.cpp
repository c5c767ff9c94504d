#include "brindle_cloud/ui/cloud_busy_line.h"

#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"

#include <QLabel>
#include <QPushButton>

namespace brindle::cloud {

CloudBusyLine::CloudBusyLine(const QObject* owner, QLabel* info, QPushButton* cancel_btn)
    : owner_(owner), info_(info), cancel_btn_(cancel_btn)
{
    keep_room_when_hidden(cancel_btn_);
}

void CloudBusyLine::begin(const QString& line)
{
    busy_ = true;
    cancelling_ = false;
    cancel_btn_->setEnabled(true);
    cancel_btn_->setVisible(true);
    info_->setText(line);
}

bool CloudBusyLine::finish(bool ok)
{
    const bool cancelled = cancelling_ && !ok;
    busy_ = false;
    cancelling_ = false;
    cancel_btn_->setVisible(false);
    if (cancelled)
        info_->setText(QStringLiteral("已取消。"));
    return cancelled;
}

void CloudBusyLine::cancel()
{
    if (!busy_ || cancelling_)
        return;
    cancelling_ = true;
    cancel_workers(owner_);
    cancel_btn_->setEnabled(false);
    info_->setText(QStringLiteral("正在取消…"));
}

} // namespace brindle::cloud

#include "brindle_cloud/ui/cloud_busy_line.h"

#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"

#include <QLabel>
#include <QPushButton>

#include <utility>

namespace brindle::cloud {

CloudBusyLine::CloudBusyLine(const QObject* owner, QLabel* info, QPushButton* cancel_btn)
    : owner_(owner), info_(info), cancel_btn_(cancel_btn)
{
    keep_room_when_hidden(cancel_btn_);
}

void CloudBusyLine::begin(const QString& line)
{
    begin_change(line, QString());
    info_->setText(line + note_);
}

void CloudBusyLine::begin_change(const QString& line, const QString& change)
{
    busy_ = true;
    cancelling_ = false;
    change_ = change;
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
    if (cancelled && !change_.isEmpty()) {
        note_ = QStringLiteral("已取消等待，%1可能已生效。").arg(change_);
        info_->setText(note_);
    } else if (cancelled) {
        info_->setText(QStringLiteral("已取消。") + take_note());
    }
    change_.clear();
    return cancelled;
}

QString CloudBusyLine::take_note()
{
    return std::exchange(note_, QString());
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

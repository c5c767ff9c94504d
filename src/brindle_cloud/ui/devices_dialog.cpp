#include "brindle_cloud/ui/devices_dialog.h"

#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/devices.h"
#include "brindle_cloud/json_variant.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_busy_line.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindle::cloud {
namespace devices_dialog {

// A member shown as the service sent it; empty for a missing, null or empty value.
QString shown_value(const Json& record, const char* key)
{
    if (!record.is_object())
        return {};
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

} // namespace devices_dialog

DevicesDialog::DevicesDialog(QWidget* host) : QDialog(host), host_(host)
{
    setWindowTitle(QStringLiteral("设备管理"));
    resize(480, 360);
    auto* layout = new QVBoxLayout(this);
    ui_.info = new QLabel;
    ui_.info->setWordWrap(true);
    layout->addWidget(ui_.info);
    ui_.lst = new QListWidget;
    layout->addWidget(ui_.lst, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ui_.unbind_btn = new QPushButton(QStringLiteral("解绑选中设备"));
    ui_.cancel_btn = new QPushButton(QStringLiteral("取消"));
    ui_.cancel_btn->setVisible(false);
    close_btn_ = new QPushButton(QStringLiteral("关闭"));
    buttons->addWidget(ui_.unbind_btn);
    buttons->addWidget(ui_.cancel_btn);
    buttons->addWidget(close_btn_);
    layout->addLayout(buttons);
    // Unbinding is not asked again: only a click or the space bar on its
    // button sends it, and Enter in the list does nothing.
    keep_enter_off({ui_.unbind_btn});
    enter_runs({ui_.lst});
    cur_key_ = device_key();
    connect(ui_.unbind_btn, &QPushButton::clicked, this, [this] { do_unbind(); });
    busy_line_ = std::make_unique<CloudBusyLine>(this, ui_.info, ui_.cancel_btn);
    connect(ui_.cancel_btn, &QPushButton::clicked, this, [this] { busy_line_->cancel(); });
    connect(close_btn_, &QPushButton::clicked, this, &QDialog::accept);
}

QString DevicesDialog::fmt_info(int used, std::optional<long long> online)
{
    QString text = QStringLiteral("已绑定 %1 台。").arg(used);
    if (online)
        text += QStringLiteral("    近10分钟在线：%1").arg(*online);
    return text;
}

QVariant DevicesDialog::_device_online_probe()
{
    QVariantMap record;
    const std::optional<long long> count = online_count(get_account());
    record.insert(QStringLiteral("online"), count ? QVariant(*count) : QVariant());
    return record;
}

DevicesDialog::~DevicesDialog() = default;

void DevicesDialog::set_busy(const QString& line, const QString& change)
{
    ui_.unbind_btn->setEnabled(false);
    if (change.isEmpty())
        busy_line_->begin(line);
    else
        busy_line_->begin_change(line, change);
}

bool DevicesDialog::finish_busy(bool ok)
{
    ui_.unbind_btn->setEnabled(true);
    const bool cancelled = busy_line_->finish(ok);
    // The last read's rows stay on show, and their count with them; after a
    // cancelled unbind the list is read again instead.
    if (cancelled && listed_ && !busy_line_->change_unsure())
        ui_.info->setText(ui_.info->text() + fmt_info(last_used_, online_));
    return cancelled;
}

void DevicesDialog::refresh()
{
    if (busy_line_->busy())
        return;
    // The rows shown stay until the answer replaces them: a read cancelled
    // leaves the last one on show.
    set_busy(QStringLiteral("正在读取设备…"));
    const QString account = get_account();
    run_async(
        this, [account] { return json_variant(device_list(account)); },
        [this](bool ok, const QVariant& res) { on_list(ok, res); });
}

void DevicesDialog::on_list(bool ok, const QVariant& res)
{
    if (finish_busy(ok))
        return;
    ui_.lst->clear();
    listed_ = ok;
    list_note_ = busy_line_->take_note();
    if (!ok) {
        ui_.info->setText(QStringLiteral("读取设备失败：%1").arg(res.toString()) + list_note_);
        return;
    }
    Json rows = variant_json(res);
    if (!rows.is_array())
        rows = Json::array();
    last_used_ = static_cast<int>(rows.size());
    ui_.info->setText(fmt_info(last_used_, online_) + list_note_);
    for (const Json& record : rows) {
        const QString key = devices_dialog::shown_value(record, "device_key");
        QString name = devices_dialog::shown_value(record, "device_name");
        if (name.isEmpty())
            name = QStringLiteral("未知设备");
        QString seen = devices_dialog::shown_value(record, "last_seen");
        if (seen.isEmpty())
            seen = QStringLiteral("-");
        const QString mark = key == cur_key_ ? QStringLiteral("（本机）") : QString();
        auto* item = new QListWidgetItem(QStringLiteral("%1%2    最近活动：%3").arg(name, mark, seen));
        item->setData(Qt::UserRole, key);
        ui_.lst->addItem(item);
    }
}

void DevicesDialog::fetch_online()
{
    if (!has_cloud_api() || !is_logged_in() || !host_)
        return;
    const QPointer<DevicesDialog> self(this);
    run_async(
        host_, [] { return _device_online_probe(); },
        [self](bool ok, const QVariant& res) {
            if (self)
                self->on_online(ok, res);
        });
}

void DevicesDialog::on_online(bool ok, const QVariant& res)
{
    std::optional<long long> online;
    if (ok && res.typeId() == QMetaType::QVariantMap) {
        const QVariant count = res.toMap().value(QStringLiteral("online"));
        if (count.isValid() && !count.isNull())
            online = count.toLongLong();
    }
    online_ = online;
    // The count joins the list's line; a wait or a failure stays on show.
    if (listed_ && !busy_line_->busy())
        ui_.info->setText(fmt_info(last_used_, online_) + list_note_);
}

void DevicesDialog::do_unbind()
{
    if (busy_line_->busy())
        return;
    QListWidgetItem* it = ui_.lst->currentItem();
    if (!it) {
        _warn(this, QStringLiteral("提示"), QStringLiteral("请先选择要解绑的设备。"));
        return;
    }
    const QString key = it->data(Qt::UserRole).toString();
    const QString account = get_account();
    set_busy(QStringLiteral("正在解绑设备…"), QStringLiteral("解绑"));
    run_async(
        this,
        [key, account] {
            device_unbind(key, account);
            return QVariant();
        },
        [this](bool ok, const QVariant& res) { on_unbound(ok, res); });
}

void DevicesDialog::on_unbound(bool ok, const QVariant& res)
{
    if (finish_busy(ok)) {
        if (busy_line_->change_unsure()) {
            refresh();
            fetch_online();
        }
        return;
    }
    if (!ok) {
        ui_.info->setText(fmt_info(last_used_, online_) + list_note_); // the list is still the one shown
        _warn(this, QStringLiteral("无法解绑"), res.toString());
        return;
    }
    refresh();
    fetch_online();
}

} // namespace brindle::cloud

#include "moc_devices_dialog.cpp"

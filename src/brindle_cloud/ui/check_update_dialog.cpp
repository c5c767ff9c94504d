#include "brindle_cloud/ui/check_update_dialog.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "brindle_cloud/auto_update_watcher.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/json_variant.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"
#include "brindle_cloud/update_address.h"
#include "brindle_cloud/update_settings.h"
#include "cloud_api/cloud_api.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QVBoxLayout>

namespace brindle::cloud {
namespace {

QString update_record_text(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || !json_truthy(*it))
        return {};
    return json_display_text(*it);
}

} // namespace

CheckUpdateDialog::CheckUpdateDialog(QWidget* parent, const QString& version)
    : QDialog(parent), current_version_(version.isEmpty() ? QString::fromLatin1(APP_VERSION) : version)
{
    setWindowTitle(QStringLiteral("检查更新"));
    setMinimumSize(480, 380);
    auto* layout = new QVBoxLayout(this);
    ui_.info = new QLabel(QStringLiteral("正在检查更新…"));
    ui_.info->setWordWrap(true);
    ui_.info->setTextFormat(Qt::PlainText);
    set_widget_style_sheet(ui_.info,
                           _sc_dark()
                               ? QStringLiteral("padding:8px; background:#2d2d31; color:#e9e9ea; border-radius:6px;")
                               : QStringLiteral("padding:8px; background:#f5f6fa; border-radius:6px;"));
    layout->addWidget(ui_.info);
    ui_.note = new QTextEdit;
    ui_.note->setReadOnly(true);
    ui_.note->setAcceptRichText(false);
    layout->addWidget(ui_.note, 1);
    ui_.auto_chk =
        new QCheckBox(QStringLiteral("自动更新（后台检测新版本，08:00-17:00 错峰自动下载，完成后提示安装）"));
    ui_.auto_chk->setChecked(auto_update_enabled());
    layout->addWidget(ui_.auto_chk);
    auto* buttons = new QHBoxLayout;
    ui_.check_btn = new QPushButton(QStringLiteral("立即检查"));
    ui_.update_btn = new QPushButton(QStringLiteral("前往下载"));
    ui_.update_btn->setEnabled(false);
    ui_.cancel_btn = new QPushButton(QStringLiteral("取消"));
    ui_.cancel_btn->setVisible(false);
    keep_room_when_hidden(ui_.cancel_btn);
    buttons->addWidget(ui_.check_btn);
    buttons->addWidget(ui_.cancel_btn);
    buttons->addWidget(ui_.update_btn);
    layout->addLayout(buttons);

    // Connected after the initial state, so opening stores nothing.
    connect(ui_.auto_chk, &QCheckBox::toggled, this, &CheckUpdateDialog::_on_auto_toggle);
    connect(ui_.check_btn, &QPushButton::clicked, this, [this] { _check(); });
    connect(ui_.update_btn, &QPushButton::clicked, this, [this] { _open_download(); });
    connect(ui_.cancel_btn, &QPushButton::clicked, this, [this] { _cancel_check(); });
    _check();
}

void CheckUpdateDialog::_check()
{
    if (!has_cloud_api()) {
        ui_.info->setText(QStringLiteral("云服务不可用，无法检查更新。\n请检查网络后重试。"));
        return;
    }
    ui_.info->setText(QStringLiteral("正在连接更新服务器…"));
    ui_.check_btn->setEnabled(false);
    cancelling_ = false;
    ui_.cancel_btn->setEnabled(true);
    ui_.cancel_btn->setVisible(true);
    run_async(
        this,
        [] {
            return json_variant(cloud_api::call("ver_latest", Json{{"product", APP_PRODUCT}}));
        },
        [this](bool ok, const QVariant& res) { _on_check(ok, res); });
}

void CheckUpdateDialog::_cancel_check()
{
    if (cancelling_ || ui_.check_btn->isEnabled())
        return;
    cancelling_ = true;
    cancel_workers(this);
    ui_.cancel_btn->setEnabled(false);
    ui_.info->setText(QStringLiteral("正在取消…"));
}

void CheckUpdateDialog::_on_check(bool ok, const QVariant& res)
{
    ui_.check_btn->setEnabled(true);
    ui_.cancel_btn->setVisible(false);
    const bool cancelled = cancelling_ && !ok;
    cancelling_ = false;
    if (cancelled) {
        ui_.info->setText(QStringLiteral("已取消检查。"));
        return;
    }
    if (!ok) {
        ui_.info->setText(QStringLiteral("检查失败：%1").arg(res.toString()));
        return;
    }
    const Json record = variant_json(res);
    if (!json_truthy(record)) {
        ui_.info->setText(QStringLiteral("当前版本：%1\n\n服务器端暂未发布版本信息。").arg(current_version_));
        return;
    }
    if (!record.is_object()) {
        ui_.info->setText(QStringLiteral("检查失败：服务端返回的版本信息格式不正确"));
        return;
    }
    const QString latest = update_record_text(record, "version");
    const QString url = update_record_text(record, "url");
    latest_url_ = url;
    latest_version_ = latest;
    const bool differs = latest != current_version_;
    ui_.info->setText(QStringLiteral("当前版本：%1\n最新版本：%2\n状态：%3")
                          .arg(current_version_, latest.isEmpty() ? QStringLiteral("（未提供）") : latest,
                               differs ? QStringLiteral("发现新版本") : QStringLiteral("已是最新")));
    ui_.note->setPlainText(QStringLiteral("更新说明：\n") + update_record_text(record, "note"));
    if (!latest.isEmpty() && !url.isEmpty() && differs) {
        ui_.update_btn->setEnabled(true);
        ui_.update_btn->setText(QStringLiteral("前往下载（%1）").arg(latest));
    } else {
        ui_.update_btn->setEnabled(false);
    }
}

void CheckUpdateDialog::_on_auto_toggle(bool on)
{
    try {
        set_auto_update_enabled(on);
    } catch (const std::exception& e) {
        // The watcher reads the file, so the box goes back to what it holds.
        _log_exc(QStringLiteral("CheckUpdateDialog._on_auto_toggle.set_auto_update_enabled"));
        const QSignalBlocker block(ui_.auto_chk);
        ui_.auto_chk->setChecked(!on);
        ZhMessageBox::warning(this, QStringLiteral("设置未保存"), save_failure_text(e));
        return;
    }
    try {
        if (QWidget* host = parentWidget()) {
            if (auto* watcher = host->findChild<AutoUpdateWatcher*>(QString(), Qt::FindDirectChildrenOnly))
                watcher->reschedule();
        }
    } catch (const std::exception&) {
        // A watcher that cannot restart is picked up at the next start.
        _log_exc(QStringLiteral("CheckUpdateDialog._on_auto_toggle.reschedule"));
    }
}

void CheckUpdateDialog::_open_download()
{
    QString target = _pick_update_url(Json{{"url", latest_url_.value_or(QString()).toStdString()}});
    if (target.isEmpty())
        target = download_page();
    if (open_download_page(target)) {
        ui_.info->setText(QStringLiteral("已在默认浏览器打开下载，若 Edge 拦截请选择“保留”以下载安装包。"));
        return;
    }
    _err(this, QStringLiteral("无法打开浏览器"), QStringLiteral("请手动访问下载页：\n%1").arg(target));
}

void CheckUpdateDialog::closeEvent(QCloseEvent* event)
{
    cancel_workers(this);
    QDialog::closeEvent(event);
}

void open_check_update(QWidget* parent, const QString& current_version)
{
    _show_modal(new CheckUpdateDialog(parent, current_version));
}

} // namespace brindle::cloud

#include "moc_check_update_dialog.cpp"

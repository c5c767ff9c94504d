#include "brindle_cloud/auto_update_watcher.h"

#include "Calendar/core/json_values.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/installer_download.h"
#include "brindle_cloud/installer_store.h"
#include "brindle_cloud/json_variant.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/update_address.h"
#include "brindle_cloud/update_settings.h"
#include "brindle_cloud/version_text.h"
#include "cloud_api/cloud_api.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace brindle::cloud {
namespace {

const QString kCheckFailedText = QStringLiteral("自动更新：检查失败，6 小时后再试");

// A member as text: a JSON text as it is, a number in its JSON form, empty
// for a missing or null member.
QString watcher_member_text(const Json& record, const char* key)
{
    if (!record.is_object())
        return {};
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    return json_display_text(*it);
}

} // namespace

AutoUpdateWatcher::AutoUpdateWatcher(QObject* parent, LocalClock clock, RandomSource rng)
    : QObject(parent), timer_(this), clock_(clock ? std::move(clock) : LocalClock(system_local_now)),
      rng_(rng ? std::move(rng) : RandomSource(shared_random))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &AutoUpdateWatcher::_on_timer);
}

void AutoUpdateWatcher::start()
{
    if (started_)
        return;
    if (!auto_update_enabled()) {
        emit state_changed(QStringLiteral("自动更新未启用"));
        return;
    }
    started_ = true;
    const QString path = downloaded_update();
    if (!path.isEmpty()) {
        const QString version = installer_version_of(QFileInfo(path).fileName());
        if (!version.isEmpty() && version != get_prompted_version())
            emit download_ready(path, version);
    }
    _arm(true);
}

void AutoUpdateWatcher::stop()
{
    started_ = false;
    stage_ = Stage::check;
    timer_.stop();
}

void AutoUpdateWatcher::reschedule()
{
    stop();
    start();
}

bool AutoUpdateWatcher::pending() const
{
    return timer_.isActive();
}

int AutoUpdateWatcher::next_fire_seconds() const
{
    const int remaining = timer_.remainingTime();
    return remaining < 0 ? -1 : remaining / 1000;
}

int AutoUpdateWatcher::armed_interval_ms() const
{
    return timer_.interval();
}

QString AutoUpdateWatcher::stage() const
{
    return stage_ == Stage::download ? QStringLiteral("download") : QStringLiteral("check");
}

void AutoUpdateWatcher::_arm(bool first)
{
    const long long delay = first
        ? FIRST_CHECK_MIN_S + std::clamp<long long>(rng_(0, FIRST_CHECK_SPREAD_S), 0, FIRST_CHECK_SPREAD_S)
        : CHECK_INTERVAL_S;
    stage_ = Stage::check;
    timer_.start(static_cast<int>(delay * 1000));
}

void AutoUpdateWatcher::_on_timer()
{
    timer_.stop(); // a direct call behaves like the time-out itself
    if (!auto_update_enabled()) {
        started_ = false;
        emit state_changed(QStringLiteral("自动更新已关闭"));
        return;
    }
    if (stage_ == Stage::download)
        _do_download();
    else
        _do_check();
}

void AutoUpdateWatcher::_do_check()
{
    if (!has_cloud_api()) {
        _arm();
        return;
    }
    try {
        run_async(
            this,
            [] {
                return json_variant(cloud_api::call("ver_latest", Json{{"product", APP_PRODUCT}}));
            },
            [this](bool ok, const QVariant& res) { _on_check(ok, res); });
    } catch (...) {
        check_failed();
    }
}

void AutoUpdateWatcher::_on_check(bool ok, const QVariant& res)
{
    try {
        handle_check_result(ok, variant_json(res));
    } catch (...) {
        check_failed();
    }
}

void AutoUpdateWatcher::check_failed()
{
    emit state_changed(kCheckFailedText);
    _arm();
}

void AutoUpdateWatcher::handle_check_result(bool ok, const Json& res)
{
    // A reply that is not a version record is a failed check too, so the
    // watcher keeps checking.
    if (!ok || !json_truthy(res) || !res.is_object()) {
        check_failed();
        return;
    }
    const QString latest = watcher_member_text(res, "version");
    if (!is_newer_version(latest, QString::fromLatin1(APP_VERSION))) {
        _arm();
        return;
    }
    const QString url = _pick_update_url(res);
    if (url.isEmpty()) {
        emit state_changed(QStringLiteral("自动更新：发现 %1，但服务器未提供安装包地址").arg(latest));
        _arm();
        return;
    }
    info_ = res;
    info_["url"] = url.toStdString();
    const QDateTime now = clock_();
    const QDateTime slot = auto_update_slot(now, rng_);
    const double delay = std::max(MIN_DOWNLOAD_DELAY_S, static_cast<double>(now.msecsTo(slot)) / 1000.0);
    stage_ = Stage::download;
    timer_.start(static_cast<int>(std::trunc(delay * 1000.0)));
    emit state_changed(QStringLiteral("自动更新：发现 %1，将于 %2 自动下载（08:00-17:00 错峰）")
                           .arg(latest, slot.toString(QStringLiteral("MM-dd HH:mm"))));
}

void AutoUpdateWatcher::_do_download()
{
    const Json info = info_.is_object() ? info_ : Json::object();
    const QString url = watcher_member_text(info, "url");
    const QString version = watcher_member_text(info, "version");
    const Json size = info.contains("size") ? info["size"] : Json();
    const QString sha256 = watcher_member_text(info, "sha256");
    try {
        run_async(
            this, [url, version, size, sha256] { return QVariant(download_update(url, version, size, sha256)); },
            [this](bool ok, const QVariant& res) { _on_download(ok, res); });
    } catch (const std::exception& error) {
        emit state_changed(
            QStringLiteral("自动更新：下载失败（%1），6 小时后再试").arg(QString::fromUtf8(error.what())));
        _arm();
    }
}

void AutoUpdateWatcher::_on_download(bool ok, const QVariant& res)
{
    try {
        handle_download_result(ok, res);
    } catch (...) {
        check_failed();
    }
}

void AutoUpdateWatcher::handle_download_result(bool ok, const QVariant& res)
{
    if (!ok) {
        emit state_changed(QStringLiteral("自动更新：下载失败（%1），6 小时后再试").arg(res.toString()));
        _arm();
        return;
    }
    const QString version = watcher_member_text(info_, "version");
    emit state_changed(QStringLiteral("自动更新：%1 已下载完成，等待安装").arg(version));
    emit download_ready(res.toString(), version);
    _arm();
}

} // namespace brindle::cloud

#include "moc_auto_update_watcher.cpp"

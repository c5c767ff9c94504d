#include "brindle_cloud/cloud_config.h"

#include "brindle_cloud/cloud_module.h"
#include "Calendar/core/set_aside_listener.h"
#include "Calendar/core/unreadable_file_guard.h"
#include "Calendar/core/settings_file_read.h"

#include <QDateTime>
#include <QFileInfo>
#include <mutex>

namespace brindle::cloud {
namespace {

std::recursive_mutex& config_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

QString text_member(const Json& cfg, const char* key)
{
    const auto it = cfg.find(key);
    if (it == cfg.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

Json _load_cloud_config()
{
    std::lock_guard<std::recursive_mutex> guard(config_lock());
    const JsonLoadResult loaded = load_settings_json(cloud_config_file());
    // Kept aside at the next change (update_cloud_config); the user hears of it now.
    if ((loaded.status == JsonLoadStatus::Unreadable || !loaded.value.is_object())
        && QFileInfo(cloud_config_file()).isFile())
        notify_found_unreadable(cloud_config_file());
    if (loaded.value.is_object())
        return loaded.value;
    return Json::object();
}

void _save_cloud_config(const Json& cfg)
{
    std::lock_guard<std::recursive_mutex> guard(config_lock());
    save_json(cloud_config_file(), cfg, kSettingsFileMaxBytes);
}

void update_cloud_config(const std::function<void(Json&)>& change)
{
    std::lock_guard<std::recursive_mutex> guard(config_lock());
    const JsonLoadResult loaded = load_settings_json(cloud_config_file());
    Json cfg = loaded.value.is_object() ? loaded.value : Json::object();
    change(cfg);
    if (loaded.status == JsonLoadStatus::Unreadable
        || (loaded.status == JsonLoadStatus::Ok && !loaded.value.is_object()))
        set_aside_unreadable(cloud_config_file());
    _save_cloud_config(cfg);
}

QString get_account()
{
    const QString account = text_member(_load_cloud_config(), "account");
    return account.isEmpty() ? QStringLiteral("default") : account;
}

void set_account(const QString& name)
{
    update_cloud_config(
        [&](Json& cfg) { cfg["account"] = (name.isEmpty() ? QStringLiteral("default") : name).toStdString(); });
}

bool is_logged_in()
{
    return get_account() != QLatin1String("default");
}

LoginInfo get_login_info()
{
    const Json cfg = _load_cloud_config();
    LoginInfo info;
    info.account = text_member(cfg, "account");
    if (info.account.isEmpty())
        info.account = QStringLiteral("default");
    info.username = text_member(cfg, "username");
    info.login_at = text_member(cfg, "login_at");
    return info;
}

void _save_login_info(const QString& account, const QString& username)
{
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    update_cloud_config([&](Json& cfg) {
        cfg["account"] = account.toStdString();
        cfg["username"] = username.toStdString();
        cfg["login_at"] = now.toStdString();
    });
}

void _clear_login_info()
{
    update_cloud_config([](Json& cfg) {
        cfg.erase("account");
        cfg.erase("username");
        cfg.erase("login_at");
    });
}

} // namespace brindle::cloud

#include "brindle_cloud/account_ops.h"

#include "Calendar/core/crash_log.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_token.h"
#include "brindle_cloud/credentials.h"
#include "brindle_cloud/crypto_box.h"
#include "brindle_cloud/devices.h"
#include "brindle_cloud/json_values.h"
#include "cloud_api/cloud_action_reply.h"
#include "cloud_api/cloud_api.h"

#include <stdexcept>

namespace brindle::cloud {
namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

QString cause(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The account record inside a login or register reply.
Json member_of(const Json& reply)
{
    return object_or_empty(member_or_null(reply, "member"));
}

} // namespace

Json register_member(const QString& username, const QString& password, const QString& email)
{
    const QString name = trim_unicode(username);
    if (const auto problem = validate_credentials(name, password))
        fail(*problem);
    Json data;
    try {
        data = cloud_api::call(
            "register",
            Json{{"account", utf8(name)}, {"password", utf8(password)}, {"email", utf8(trim_unicode(email))}});
    } catch (const CloudError& error) {
        if (error.code() == "exists")
            fail(QStringLiteral("用户名「%1」已被注册，请直接登录或换一个用户名。").arg(name));
        fail(QStringLiteral("注册失败：%1").arg(cause(error)));
    } catch (const std::exception& error) {
        fail(QStringLiteral("注册失败：%1").arg(cause(error)));
    }
    const Json reply = object_or_empty(data);
    const Json member = member_of(reply);
    _adopt_cloud_token(reply);
    _save_login_info(name, name);
    crypto_box().bind_account_key(name, password);
    return member;
}

Json login_member(const QString& username, const QString& password)
{
    const QString name = trim_unicode(username);
    if (const auto problem = validate_credentials(name, password, std::nullopt, false))
        fail(*problem);
    Json data;
    try {
        data = cloud_api::call("login", Json{{"account", utf8(name)}, {"password", utf8(password)}});
    } catch (const CloudError& error) {
        if (error.code() == "no_account")
            fail(QStringLiteral("账号「%1」不存在，请先在「注册」页注册。").arg(name));
        if (error.code() == "bad_credentials")
            fail(QStringLiteral("密码错误，请重新输入。"));
        fail(QStringLiteral("登录失败：%1").arg(cause(error)));
    } catch (const std::exception& error) {
        fail(QStringLiteral("登录失败：%1").arg(cause(error)));
    }
    const Json reply = object_or_empty(data);
    const Json member = member_of(reply);
    _adopt_cloud_token(reply);
    const Json shown = member_or_null(member, "username");
    const bool has_shown = shown.is_string() && !shown.get<std::string>().empty();
    _save_login_info(name, has_shown ? QString::fromStdString(shown.get<std::string>()) : name);
    crypto_box().bind_account_key(name, password);
    try {
        device_register(name);
    } catch (const std::exception&) {
        // The login stands whether or not the device could be recorded.
        _log_exc(QStringLiteral("login_member"));
    }
    return member;
}

bool change_password(const QString& username, const QString& old_password, const QString& new_password,
                     const std::optional<QString>& confirm)
{
    const QString name = trim_unicode(username);
    if (const auto problem = validate_credentials(name, new_password, confirm))
        fail(*problem);
    if (old_password == new_password)
        fail(QStringLiteral("新密码不能与旧密码相同"));
    Json data;
    try {
        data = cloud_api::call("login", Json{{"account", utf8(name)}, {"password", utf8(old_password)}});
    } catch (const CloudError& error) {
        if (error.code() == "no_account")
            fail(QStringLiteral("账号不存在"));
        if (error.code() == "bad_credentials")
            fail(QStringLiteral("旧密码不正确"));
        fail(QStringLiteral("修改密码失败：%1").arg(cause(error)));
    } catch (const std::exception& error) {
        fail(QStringLiteral("修改密码失败：%1").arg(cause(error)));
    }
    const Json reply = object_or_empty(data);
    if (_qx_token_get().isEmpty() || name == get_account())
        _adopt_cloud_token(reply);
    try {
        cloud_api::call("pwd_change", Json{{"old", utf8(old_password)}, {"new", utf8(new_password)}});
    } catch (const CloudError& error) {
        if (error.code() == "bad_old")
            fail(QStringLiteral("旧密码不正确"));
        fail(QStringLiteral("修改密码失败：%1").arg(cause(error)));
    } catch (const std::exception& error) {
        fail(QStringLiteral("修改密码失败：%1").arg(cause(error)));
    }
    crypto_box().bind_account_key(name, new_password);
    return true;
}

void logout()
{
    try {
        _qx_clear_download_token();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("logout._qx_clear_download_token"));
    }
    try {
        _clear_login_info();
        set_account(QStringLiteral("default"));
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("logout._clear_login_info"));
    }
    try {
        crypto_box().clear_account_key();
    } catch (const std::exception&) {
        // No box could be made: there is no account key to forget either.
        _log_exc(QStringLiteral("logout.crypto_box"));
    }
}

std::optional<Json> fetch_member_told(const QString& account)
{
    const QString current = get_account();
    const QString acct = account.isEmpty() ? current : account;
    if (!acct.isEmpty() && acct != current)
        return std::nullopt;
    Json data;
    try {
        data = cloud_api::call("me");
    } catch (const CloudError& error) {
        if (error.code() == "no_user")
            return std::nullopt; // the service says the account is gone
        fail(cause(error));
    } catch (const std::exception& error) {
        fail(cause(error));
    }
    if (!json_truthy(data))
        return std::nullopt;
    return data;
}

std::optional<Json> fetch_member(const QString& account)
{
    try {
        return fetch_member_told(account);
    } catch (...) {
        return std::nullopt; // offline or signed out: no account data to show
    }
}

} // namespace brindle::cloud

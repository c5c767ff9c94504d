#include "brindle_cloud/cloud_token.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/unreadable_file_guard.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/json_values.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace brindle::cloud {
namespace {

std::mutex g_token_lock;
DownloadTokenHooks g_hooks;
QString g_token;

} // namespace

void register_download_token_hooks(const DownloadTokenHooks& hooks)
{
    std::lock_guard<std::mutex> guard(g_token_lock);
    if (hooks.fetch)
        g_hooks.fetch = hooks.fetch;
    if (hooks.clear)
        g_hooks.clear = hooks.clear;
    if (hooks.get)
        g_hooks.get = hooks.get;
    if (hooks.set)
        g_hooks.set = hooks.set;
}

DownloadTokenHooks _qx_token_hooks()
{
    std::lock_guard<std::mutex> guard(g_token_lock);
    return g_hooks;
}

void forget_token_state()
{
    std::lock_guard<std::mutex> guard(g_token_lock);
    g_hooks = DownloadTokenHooks{};
    g_token.clear();
}

QString _cloud_token_memory()
{
    std::lock_guard<std::mutex> guard(g_token_lock);
    return g_token;
}

QString _qx_token_get()
{
    const DownloadTokenHooks hooks = _qx_token_hooks();
    if (hooks.get) {
        try {
            const QString token = hooks.get();
            if (!token.isEmpty())
                return token;
        } catch (const std::exception&) {
            // A failing engine hook falls back to our own copies.
            _log_exc(QStringLiteral("_qx_token_get"));
        }
    }
    const QString memory = _cloud_token_memory();
    if (!memory.isEmpty())
        return memory;
    return _cloud_token_load().first;
}

std::pair<QString, long long> _cloud_token_load()
{
    try {
        bool ok = false;
        const QByteArray bytes = read_file_bytes(_cloud_token_file(), &ok, kKeyFileMaxBytes);
        if (!ok)
            return {QString(), 0};
        const auto parsed = parse_json_bytes(bytes.toStdString());
        if (!parsed || !parsed->is_object())
            return {QString(), 0};
        const auto exp = json_to_int(member_or_null(*parsed, "exp"));
        if (!exp)
            return {QString(), 0};
        if (*exp != 0 && *exp <= QDateTime::currentSecsSinceEpoch())
            return {QString(), 0};
        const Json token = member_or_null(*parsed, "token");
        if (!token.is_null() && !token.is_string())
            return {QString(), 0};
        return {trimmed_text(*parsed, "token"), *exp};
    } catch (const std::exception&) {
        return {QString(), 0};
    }
}

void _cloud_token_save(const QString& tok, long long exp)
{
    try {
        QDir().mkpath(data_dir());
        Json record = Json::object();
        record["token"] = tok.toStdString();
        record["exp"] = exp;
        if (!set_aside_before_replacing(_cloud_token_file(), kKeyFileMaxBytes, holds_json_object))
            return;
        write_file_atomic(_cloud_token_file(), QByteArray::fromStdString(dump_json(record, JsonFormat::compact(true))),
                          0600);
    } catch (const std::exception&) {
        // The token still works from memory for this run.
        _log_exc_once(QStringLiteral("_cloud_token_save"));
    }
}

bool _adopt_cloud_token(const Json& res)
{
    if (!res.is_object())
        return false;
    const QString token = trimmed_text(res, "token");
    if (token.isEmpty())
        return false;
    const long long exp = json_to_int_or_throw(member_or_null(res, "exp"));
    {
        std::lock_guard<std::mutex> guard(g_token_lock);
        g_token = token;
    }
    try {
        if (const auto set = _qx_token_hooks().set)
            set(token, exp);
        _cloud_token_save(token, exp);
    } catch (...) {
        _log_exc(QStringLiteral("_adopt_cloud_token"));
        return false;
    }
    return true;
}

void _qx_clear_download_token()
{
    {
        std::lock_guard<std::mutex> guard(g_token_lock);
        g_token.clear();
    }
    if (const auto clear = _qx_token_hooks().clear) {
        try {
            clear();
        } catch (const std::exception&) {
            // The engine's own failure does not keep our copies alive.
            _log_exc(QStringLiteral("_qx_clear_download_token"));
        }
    }
    if (QFileInfo(_cloud_token_file()).isFile())
        QFile::remove(_cloud_token_file());
}

std::optional<QString> token_problem()
{
    if (!is_logged_in())
        return std::nullopt;
    QString tok;
    try {
        tok = _qx_token_get();
    } catch (...) {
        _log_exc(QStringLiteral("token_problem._qx_token_get"));
        tok.clear();
    }
    if (!tok.isEmpty())
        return std::nullopt;
    QString acct = get_login_info().account.trimmed();
    if (acct.isEmpty())
        acct = QStringLiteral("当前账号");
    bool has_file = false;
    try {
        has_file = QFileInfo::exists(_cloud_token_file());
    } catch (...) {
        _log_exc(QStringLiteral("token_problem.token_file"));
        has_file = false;
    }
    const QString why = has_file ? QStringLiteral("令牌文件存在但已过期")
                                 : QStringLiteral("本地从未换发过令牌（登录状态是旧版本客户端留下的）");
    return QStringLiteral("本地没有可用的云服务访问令牌：%1。\n\n账号「%2」在界面上显示为已登录，但上传 / 下载 / "
                          "会员信息都需要令牌，所以现在所有云操作都会被服务端拒绝（错误码 no_token）。\n\n"
                          "重新登录一次即可换取令牌；本地数据与云端已有的数据都不受影响。")
        .arg(why, acct);
}

} // namespace brindle::cloud

#include "bt_core/download_token.h"

#include <QFile>
#include <QString>
#include <QUrl>

#include <cmath>
#include <mutex>

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/unreadable_file_guard.h"
#include "Calendar/core/json_depth.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/json_values.h"
#include "bt_core/engine_clock.h"
#include "bt_core/engine_settings.h"
#include "net_ssl/net_error.h"
#include "net_ssl/opener.h"

namespace brindle::bt {

namespace {

std::mutex g_qx_token_lock;
std::string g_qx_token;

std::string trimmed_text(const std::string& text)
{
    return QString::fromUtf8(text).trimmed().toStdString();
}

// The whole number of an "exp" value; nullopt when it is none.
std::optional<long long> token_exp_value(const Json& exp)
{
    if (exp.is_null() || (exp.is_boolean() && !exp.get<bool>()))
        return 0;
    if (exp.is_boolean())
        return 1;
    if (exp.is_number_integer())
        return exp.get<long long>();
    if (exp.is_number_float()) {
        const double value = exp.get<double>();
        if (!std::isfinite(value) || std::fabs(value) > 9.0e18)
            return std::nullopt;
        return static_cast<long long>(std::trunc(value));
    }
    if (exp.is_string()) {
        const QString text = QString::fromStdString(exp.get<std::string>()).trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const long long value = text.toLongLong(&ok);
        return ok ? std::optional<long long>(value) : std::nullopt;
    }
    return std::nullopt;
}

bool loopback_host(const QString& host)
{
    return host == QStringLiteral("127.0.0.1") || host == QStringLiteral("localhost") || host == QStringLiteral("::1");
}

std::string member_text(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : dump_json(value, JsonFormat::compact());
}

std::pair<bool, std::string> token_reply_outcome(long status, const std::string& raw_body, const std::string& account)
{
    const std::string body = QString::fromUtf8(raw_body.data(), static_cast<qsizetype>(raw_body.size())).toStdString();
    const Json reply = parse_json_text(body);
    if (status != 200) {
        if (reply.is_object() && reply.contains("error") && json_truthy(reply["error"]))
            return {false, member_text(reply["error"])};
        return {false, "http_" + std::to_string(status)};
    }
    if (!reply.is_object())
        return {false, "the token reply is not a JSON object"};
    const Json token = reply.value("token", Json());
    if (!token.is_null() && !token.is_string())
        return {false, "the token in the reply is not text"};
    const std::string tok = token.is_string() ? trimmed_text(token.get<std::string>()) : std::string();
    if (tok.empty())
        return {false, "empty_token"};
    const Json exp = reply.contains("exp") ? reply["exp"] : Json(0);
    set_tickvault_token(tok, json_truthy(exp) ? exp : Json(0), account);
    return {true, "ok"};
}

} // namespace

std::string _qx_token_path()
{
    return data_file(QStringLiteral(".qx_token")).toStdString();
}

bool _qx_token_save(const std::string& tok, const Json& exp, const std::string& account)
{
    try {
        const auto exp_value = token_exp_value(exp);
        if (!exp_value)
            return false;
        Json record = Json::object();
        record["token"] = tok;
        record["exp"] = *exp_value;
        record["account"] = account;
        const std::string text = dump_json(record, JsonFormat::compact(true));
        const QString path = QString::fromStdString(_qx_token_path());
        if (!set_aside_before_replacing(path, kKeyFileMaxBytes, holds_json_object))
            return false;
        write_file_atomic(path, QByteArray::fromStdString(text), 0600);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::pair<std::string, std::string> _qx_token_load()
{
    try {
        bool ok = false;
        const QByteArray bytes = read_file_bytes(QString::fromStdString(_qx_token_path()), &ok, kKeyFileMaxBytes);
        if (!ok)
            return {};
        const auto value = parse_json_bytes(bytes.toStdString());
        if (!value || !value->is_object())
            return {};
        const auto exp = token_exp_value(value->value("exp", Json()));
        if (!exp)
            return {};
        if (*exp != 0 && *exp <= static_cast<long long>(std::floor(wall_seconds())))
            return {};
        const Json token = value->value("token", Json());
        const Json account = value->value("account", Json());
        return {token.is_string() ? token.get<std::string>() : std::string(),
                account.is_string() ? account.get<std::string>() : std::string()};
    } catch (const std::exception&) {
        return {};
    }
}

std::string set_tickvault_token(const std::string& tok, const Json& exp, const std::string& account)
{
    std::string current;
    {
        std::lock_guard lock(g_qx_token_lock);
        g_qx_token = trimmed_text(tok);
        current = g_qx_token;
    }
    if (!current.empty()) {
        _qx_token_save(current, exp, account);
    } else {
        try {
            QFile::remove(QString::fromStdString(_qx_token_path()));
        } catch (const std::exception&) {
            // No data folder: nothing to delete.
        }
    }
    return current;
}

std::string get_tickvault_token()
{
    std::lock_guard lock(g_qx_token_lock);
    return g_qx_token;
}

HeaderList _tickvault_auth_headers()
{
    const std::string token = get_tickvault_token();
    if (token.empty())
        return {};
    return {{"X-QX-Token", token}};
}

void restore_token_at_load()
{
    const std::string token = _qx_token_load().first;
    std::lock_guard lock(g_qx_token_lock);
    g_qx_token = token;
}

std::pair<bool, std::string> fetch_tickvault_token(const std::string& account, const std::string& password,
                                                   double timeout)
{
    const std::string user = trimmed_text(account);
    std::string endpoint;
    if (engine_present())
        endpoint = engine_settings().token_url;
    if (user.empty() || password.empty() || endpoint.empty())
        return {false, "no_credentials"};
    const QUrl url(QString::fromStdString(endpoint));
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("https") && !(scheme == QStringLiteral("http") && loopback_host(url.host())))
        return {false, "insecure_url"};

    try {
        Json body = Json::object();
        body["account"] = user;
        body["password"] = password;
        HttpRequest request;
        request.method = "POST";
        request.url = endpoint;
        request.body = dump_json(body, JsonFormat::compact(true));
        request.timeout = timeout;
        request.fresh_connection = true;
        request.follow_redirects = false;
        request.max_body_bytes = std::size_t(1) << 20; // a token record is a few hundred bytes
        request.headers = {{"Content-Type", "application/json"},
                           {"Accept", "application/json"},
                           {"User-Agent", "BrindleCalendar"},
                           {"Connection", "close"},
                           {"Accept-Encoding", "identity"}};
        try {
            const HttpResponse response = opener().open(request);
            return token_reply_outcome(response.status, response.body, user);
        } catch (const HttpError& e) {
            return token_reply_outcome(e.status(), e.response().body, user);
        }
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

} // namespace brindle::bt

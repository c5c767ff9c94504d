#include "cloud_api/cloud_api.h"

#include "Calendar/core/crash_log.h"
#include "net_ssl/net_error.h"
#include "net_ssl/net_failure_text.h"
#include "net_ssl/opener.h"
#include "net_ssl/retry_pause.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace brindle::cloud_api {
namespace {

constexpr const char* kDefaultEndpoint = "https://cloud.brindlecal.invalid/qx/cloud.php";
constexpr std::chrono::milliseconds kRetryPause{350};

std::mutex g_lock;
std::optional<std::string> g_url_override;
TokenGetter g_token_getter;

std::string endpoint_setting()
{
    static const std::string url = qEnvironmentVariableIsSet("BRINDLECAL_CLOUD_API")
        ? qEnvironmentVariable("BRINDLECAL_CLOUD_API").toStdString()
        : std::string(kDefaultEndpoint);
    return url;
}

// A failure of the connection itself, as opposed to a reply.
struct ConnectionFailure {
    std::string description;
    bool timed_out = false;
    bool maybe_sent = false; // the request may have reached the server
};

std::optional<ConnectionFailure> connection_failure(const NetError& error)
{
    const std::string description = error.what();
    switch (error.kind()) {
    case NetErrorKind::connect:
    case NetErrorKind::tls:
        return ConnectionFailure{description, false, false};
    case NetErrorKind::timeout:
        return ConnectionFailure{description, true, true};
    case NetErrorKind::transfer:
        return ConnectionFailure{description, false, true};
    default:
        return std::nullopt;
    }
}

// Plain HTTP would send the login token in clear; only this machine's own
// addresses (a local test or proxy) may be reached that way.
bool clear_text_allowed(const QUrl& url)
{
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return true;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[0] != QLatin1String("127"))
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok || n < 0 || n > 255)
            return false;
    }
    return true;
}

bool mentions_timed_out(const std::string& text)
{
    return QString::fromUtf8(text).toLower().contains(QLatin1String("timed out"));
}

// The built-in address is a placeholder in the reserved ".invalid" domain,
// which never resolves: while it is in use no service has been set.
bool endpoint_unset(const std::string& url)
{
    return url.empty() || url == kDefaultEndpoint;
}

// What went wrong, in the user's words; the library's own text is English.
std::string connection_cause(const NetError& error, bool timed_out)
{
    return net_cause_text(timed_out ? NetFailureCause::timeout : net_failure_cause(error));
}

// The code of a failure of the exchange that is not the network's.
std::string other_failure_code(const NetError& error)
{
    switch (error.kind()) {
    case NetErrorKind::too_large:
        return "too_large";
    case NetErrorKind::aborted:
        return "aborted";
    case NetErrorKind::bad_url:
        return "bad_url";
    default:
        return "unknown";
    }
}

// A stored bundle can hold a user's whole notes; every other reply is a
// small JSON record.
std::size_t reply_bound(const std::string& action)
{
    return action == "sync_get" ? SYNC_GET_REPLY_MAX_BYTES : std::size_t(1) << 20;
}

} // namespace

std::string cloud_api_url()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (g_url_override)
            return *g_url_override;
    }
    return endpoint_setting();
}

void set_cloud_api_url(const std::string& url)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (url.empty())
        g_url_override.reset();
    else
        g_url_override = url;
}

void set_token_getter(TokenGetter getter)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_token_getter = std::move(getter);
}

std::string _token()
{
    TokenGetter getter;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        getter = g_token_getter;
    }
    if (!getter)
        return {};
    try {
        return getter().toStdString();
    } catch (...) {
        _log_exc(QStringLiteral("_token"));
        return {};
    }
}

bool is_repeatable(const std::string& action)
{
    return action != "register" && action != "msg_add" && action != "pwd_change";
}

CloudActionReply _post(const std::string& body, double timeout, const std::string& token, std::size_t max_reply_bytes)
{
    HttpRequest request;
    request.method = "POST";
    request.url = cloud_api_url();
    if (!clear_text_allowed(QUrl(QString::fromStdString(request.url))))
        throw CloudError("insecure_endpoint", "云服务地址必须使用 HTTPS（仅本机地址可用 HTTP）：" + request.url, 0);
    request.body = body;
    request.timeout = timeout;
    request.follow_redirects = false;
    request.fresh_connection = true;
    request.accept_gzip = false;
    request.max_body_bytes = max_reply_bytes;
    request.headers = {
        {"Content-Type", "application/json; charset=utf-8"},
        {"Accept", "application/json"},
        {"User-Agent", "BrindleCalendar-Cloud/1.0"},
        {"Connection", "close"},
        {"Accept-Encoding", "identity"},
    };
    if (!token.empty())
        request.headers.emplace_back("X-QX-Token", token);

    HttpResponse response;
    try {
        response = opener().open(request);
    } catch (const HttpError& error) {
        response = error.response(); // a reply under any status is still a reply
    }
    // Invalid UTF-8 becomes U+FFFD, as a lenient decoder would.
    const std::string text =
        QString::fromUtf8(response.body.data(), static_cast<qsizetype>(response.body.size())).toUtf8().toStdString();
    return CloudActionReply{static_cast<int>(response.status), text};
}

Json call(const std::string& action, const Json& params, double timeout)
{
    if (endpoint_unset(cloud_api_url()))
        throw CloudError("network", "无法连接云服务：未设置服务地址", 0);
    const std::string body = CloudActionRequest{action, params}.body();
    const std::string token = _token();
    std::optional<CloudActionReply> reply;
    for (int attempt = 1; !reply; ++attempt) {
        try {
            reply = _post(body, timeout, token, reply_bound(action));
        } catch (const NetError& error) {
            const auto failure = connection_failure(error);
            // A reply past its bound, a stop the caller asked for: the network
            // worked, so neither is tried again nor told as "网络不可用".
            if (!failure)
                throw CloudError(other_failure_code(error), net_cause_text(net_failure_cause(error)), 0);
            // A call that is stopping (at exit every transfer is cut) ends
            // with its first failure instead of waiting to try again.
            const bool retry = attempt == 1 && !requests_stopping() && (!failure->maybe_sent || is_repeatable(action));
            if (retry) {
                pause_between_tries(kRetryPause);
                if (!requests_stopping())
                    continue;
            }
            const bool timed_out = failure->timed_out || mentions_timed_out(failure->description);
            throw CloudError(timed_out ? "timeout" : "network", "网络不可用：" + connection_cause(error, timed_out), 0);
        }
    }
    return reply->data();
}

bool available(double timeout)
{
    try {
        call("ping", Json::object(), timeout);
        return true;
    } catch (...) {
        return false; // no answer is what this asks about
    }
}

} // namespace brindle::cloud_api

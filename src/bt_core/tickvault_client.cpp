#include "bt_core/tickvault_client.h"

#include "net_ssl/net_error.h"
#include "net_ssl/net_failure_text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "bt_core/answer_rows.h"
#include "bt_core/download_token.h"
#include "bt_core/engine_settings.h"
#include "bt_core/keepalive_transport.h"
#include "bt_core/minute_merge.h"
#include "bt_core/online_chain.h"
#include "bt_core/response_cache.h"
#include "bt_core/stock_codes.h"
#include "bt_core/synthetic_series.h"
#include "bt_core/fetch_pool.h"
#include "net_ssl/host_lookup.h"
#include "net_ssl/request_stop_scope.h"

namespace brindle::bt {
namespace tickvault_client_detail {

bool is_loopback_host(const std::string& host)
{
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

// Key bytes other than unreserved characters and "/" as %XX.
std::string percent_encode(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == '~' || c == '/') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct UrlParts {
    std::string scheme;
    std::string host;
    std::optional<int> port;
};

UrlParts split_url(const std::string& url)
{
    UrlParts parts;
    std::string rest = url;
    if (const auto sep = rest.find("://"); sep != std::string::npos) {
        parts.scheme = rest.substr(0, sep);
        std::transform(parts.scheme.begin(), parts.scheme.end(), parts.scheme.begin(), ::tolower);
        rest = rest.substr(sep + 3);
    }
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    std::string port_text;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        parts.host = rest.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':')
            port_text = rest.substr(close + 2);
    } else if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        parts.host = rest.substr(0, colon);
        port_text = rest.substr(colon + 1);
    } else {
        parts.host = rest;
    }
    if (!port_text.empty() && std::all_of(port_text.begin(), port_text.end(), ::isdigit) && port_text.size() < 6)
        parts.port = std::stoi(port_text);
    std::transform(parts.host.begin(), parts.host.end(), parts.host.begin(), ::tolower);
    return parts;
}

// The token may travel encrypted, or to this machine.
bool token_allowed(const std::string& url)
{
    const UrlParts parts = split_url(url);
    return parts.scheme == "https" || (parts.scheme == "http" && is_loopback_host(parts.host));
}

std::string local_today_text()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

std::int64_t leading_number(std::int64_t date, std::size_t digits)
{
    const std::string text = std::to_string(date).substr(0, digits);
    return text.empty() ? 0 : std::stoll(text);
}

std::optional<std::chrono::year_month_day> read_ymd(const std::string& text)
{
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return std::nullopt;
    const std::chrono::year_month_day ymd{std::chrono::year(std::stoi(text.substr(0, 4))),
                                          std::chrono::month(unsigned(std::stoi(text.substr(4, 2)))),
                                          std::chrono::day(unsigned(std::stoi(text.substr(6, 2))))};
    return ymd.ok() ? std::optional(ymd) : std::nullopt;
}

// Ten-day prefixes "YYYYMMk" from d0 to d1, forward in time.
std::vector<std::string> batch_prefixes(std::chrono::year_month_day d0, std::chrono::year_month_day d1)
{
    std::vector<std::string> prefixes;
    std::chrono::year_month month{d0.year(), d0.month()};
    const std::chrono::year_month last{d1.year(), d1.month()};
    for (; month <= last; month += std::chrono::months(1)) {
        const unsigned first_k = month == std::chrono::year_month{d0.year(), d0.month()} ? unsigned(d0.day()) / 10 : 0;
        const unsigned last_k = month == last ? unsigned(d1.day()) / 10 : 3;
        for (unsigned k = first_k; k <= last_k; ++k) {
            char text[16];
            std::snprintf(text, sizeof text, "%04d%02u%u", int(month.year()), unsigned(month.month()), k);
            prefixes.emplace_back(text);
        }
    }
    return prefixes;
}

// The cause of a failed connect in the user's words ("无法连接服务器（连接被拒绝）").
std::string connect_cause(int os_error)
{
    return net_failure_text(NetError(NetErrorKind::connect, std::strerror(os_error), 0, os_error));
}

// The current thread's stop test as a value (empty when none).
std::function<bool()> current_stop_test()
{
    const std::function<bool()>* stop = RequestStopScope::current();
    return stop ? *stop : std::function<bool()>();
}

// Connects to one numeric address within `timeout` seconds: "" or the
// failure's cause.
std::string connect_error_to(const addrinfo& ai, double timeout)
{
    const int fd = socket(ai.ai_family, ai.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.ai_protocol);
    if (fd < 0)
        return connect_cause(errno);
    int rc = connect(fd, ai.ai_addr, ai.ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
        // In short steps, so a stop of the thread's requests (the program's
        // close) cuts a connect the host never answers.
        const std::function<bool()>* stop = RequestStopScope::current();
        const auto deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(std::max(0.0, timeout)));
        pollfd pfd{fd, POLLOUT, 0};
        while ((rc = poll(&pfd, 1, 20)) == 0 || (rc < 0 && errno == EINTR)) {
            if (stop && (*stop)()) {
                ::close(fd);
                return net_failure_text(NetError(NetErrorKind::aborted, "request aborted"));
            }
            if (std::chrono::steady_clock::now() >= deadline)
                break;
        }
        if (rc <= 0) {
            ::close(fd);
            return net_cause_text(NetFailureCause::timeout);
        }
        int so_error = 0;
        socklen_t len = sizeof so_error;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
        rc = so_error == 0 ? 0 : -1;
        errno = so_error;
    }
    const int saved = errno;
    ::close(fd);
    return rc == 0 ? std::string() : connect_cause(saved);
}

// Opens and closes a TCP connection within `timeout` seconds; "" or the
// failure's cause in the user's words. The name is looked up where a slow
// resolver cannot hold the check past its time.
std::string tcp_connect_error(const std::string& host, int port, double timeout)
{
    std::vector<std::string> addresses;
    try {
        addresses = is_numeric_host(host) ? std::vector<std::string>{host}
                                          : lookup_host_abandonable(host, port, false, timeout, current_stop_test());
    } catch (const std::exception& e) {
        return net_failure_text(e);
    }
    std::string error = net_cause_text(NetFailureCause::no_connection);
    for (std::string address : addresses) {
        if (address.size() >= 2 && address.front() == '[')
            address = address.substr(1, address.size() - 2);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICHOST;
        addrinfo* found = nullptr;
        if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
            error = net_cause_text(NetFailureCause::bad_url);
            continue;
        }
        error = connect_error_to(*found, timeout);
        freeaddrinfo(found);
        if (error.empty())
            return {};
    }
    return error;
}

// 30 as "30", 0.5 as "0.5".
std::string seconds_text(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

std::string day_prefix(std::int64_t date)
{
    return std::to_string(date).substr(0, 8);
}

// Answers up to this many bars stay in the client's memory for the next
// request; a run's long minute series would hold gigabytes past the run.
constexpr std::size_t kKeptBars = 50000;

} // namespace tickvault_client_detail

using namespace tickvault_client_detail;

TickvaultClient::TickvaultClient(const std::optional<std::string>& host, std::optional<int> port, double timeout,
                                 bool synthetic_fallback, bool online_fallback, std::optional<bool> prefer_tickvault)
    : timeout_(timeout), synthetic_fallback_(synthetic_fallback), online_fallback_(online_fallback)
{
    const EngineSettings settings = engine_present() ? engine_settings() : EngineSettings{"127.0.0.1", 7899, {}, {}};
    host_ = host.value_or(settings.host);
    port_ = port.value_or(settings.port);
    rebuild_bases();
    base_ = settings.url.empty() ? direct_base_ : settings.url;
    if (prefer_tickvault) {
        prefer_tickvault_ = *prefer_tickvault;
    } else {
        const char* env = std::getenv("TICKVAULT_PREFER_TICKVAULT");
        prefer_tickvault_ = !(env && std::string(env) == "0");
    }
}

void TickvaultClient::rebuild_bases()
{
    const bool ipv6 = host_.find(':') != std::string::npos;
    direct_base_ = "http://" + (ipv6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

std::string TickvaultClient::host() const
{
    std::lock_guard g(lock_);
    return host_;
}
int TickvaultClient::port() const
{
    std::lock_guard g(lock_);
    return port_;
}
std::string TickvaultClient::base() const
{
    std::lock_guard g(lock_);
    return base_;
}
std::string TickvaultClient::direct_base() const
{
    std::lock_guard g(lock_);
    return direct_base_;
}
std::string TickvaultClient::source_tag() const
{
    std::lock_guard g(lock_);
    return source_tag_;
}
std::string TickvaultClient::fq_pref() const
{
    std::lock_guard g(lock_);
    return fq_pref_;
}

std::optional<std::string> TickvaultClient::last_source() const
{
    std::lock_guard g(lock_);
    return last_source_;
}

std::optional<std::string> TickvaultClient::tickvault_last_error() const
{
    std::lock_guard g(lock_);
    return tickvault_last_error_;
}

std::optional<std::string> TickvaultClient::last_fetch_cause() const
{
    std::lock_guard g(lock_);
    return last_fetch_cause_;
}

std::map<std::string, int> TickvaultClient::source_counts() const
{
    std::lock_guard g(lock_);
    return source_counts_;
}

std::vector<SourceLogEntry> TickvaultClient::source_log() const
{
    std::lock_guard g(lock_);
    return source_log_;
}

void TickvaultClient::set_base(const std::optional<std::string>& host, std::optional<int> port,
                               const std::optional<std::string>& source_tag)
{
    std::lock_guard g(lock_);
    if (host) {
        host_ = *host;
        if (port)
            port_ = *port;
        rebuild_bases();
        const std::string url = engine_present() ? engine_settings().url : std::string();
        base_ = is_loopback_host(host_) || url.empty() ? direct_base_ : url;
        // Minute windows fetched from the old server are not this server's.
        mem_min_.clear();
    }
    if (source_tag)
        source_tag_ = *source_tag;
}

void TickvaultClient::set_fq(const std::string& fq)
{
    std::string v = fq;
    const auto first = v.find_first_not_of(" \t\r\n");
    v = first == std::string::npos ? std::string() : v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::lock_guard g(lock_);
    fq_pref_ = (v == "bfq" || v == "none" || v == "no" || v == "不复权") ? std::string() : v;
}

std::string TickvaultClient::_query_url(const std::string& table, const std::string& code, const std::string& start,
                                        const std::string& end, bool want_json, const std::string& cmd,
                                        const std::string& day_wildcard) const
{
    const std::string key = day_wildcard.empty() ? table + ":" + code : table + ":" + code + ":" + day_wildcard + "*";
    std::string url = base() + "/?cmd=" + cmd + "&t=" + percent_encode(key);
    if (!start.empty())
        url += "&start=" + start;
    if (!end.empty())
        url += "&end=" + end;
    if (want_json)
        url += "&json=1";
    return url;
}

std::string TickvaultClient::_get(const std::string& url, std::optional<double> timeout) const
{
    const HeaderList headers = token_allowed(url) ? _tickvault_auth_headers() : HeaderList{};
    return _http_get(url, timeout.value_or(timeout_), headers);
}

void TickvaultClient::record_error(const std::string& text, const std::string& cause)
{
    std::lock_guard g(lock_);
    tickvault_last_error_ = text;
    last_fetch_cause_ = cause;
}

std::pair<std::string, BarList> TickvaultClient::fetch_answer(const std::string& url)
{
    if (auto cached = _cache_get(url)) {
        try {
            BarList bars = decode_answer_bars(*cached);
            return {std::move(*cached), std::move(bars)};
        } catch (const std::exception&) {
            // A stored answer that no longer decodes is dropped and asked again.
            if (const auto path = _cache_path(url))
                std::remove(path->c_str());
        }
    }
    if (silence_.silent())
        fail_silent();
    silence_.request_sent();
    std::string raw;
    try {
        raw = get_unless_silent(url);
    } catch (const std::exception& e) {
        // A stop of the run is told as a stop, not as the server's silence.
        const std::function<bool()>* stop = RequestStopScope::current();
        const bool silent = silence_.silent() && !(stop && (*stop)());
        silence_.request_ended(false);
        if (silent)
            fail_silent();
        record_error(e.what(), _fetch_failure_cause(e));
        throw;
    }
    BarList bars;
    try {
        bars = decode_answer_bars(raw);
    } catch (const std::exception&) {
        silence_.request_ended(false);
        // The server answered: no error of the transport, only its cause.
        std::lock_guard g(lock_);
        last_fetch_cause_ = NET_UNREADABLE_ANSWER;
        throw;
    }
    silence_.request_ended(true);
    {
        std::lock_guard g(lock_);
        silent_cause_.reset();
    }
    _cache_put(url, raw);
    return {std::move(raw), std::move(bars)};
}

std::string TickvaultClient::get_unless_silent(const std::string& url) const
{
    const std::function<bool()>* outer = RequestStopScope::current();
    const RequestStopScope cut([this, outer] { return silence_.silent() || (outer && (*outer)()); });
    return _get(url);
}

void TickvaultClient::fail_silent()
{
    std::string text;
    std::string cause;
    {
        std::lock_guard g(lock_);
        const std::string seconds = seconds_text(silence_.bound());
        if (!silent_cause_) {
            // The last failure before the silence says what the waits ended in.
            silent_cause_ = "服务器 " + base_ + " 已 " + seconds + " 秒无有效回复";
            if (last_fetch_cause_ && !last_fetch_cause_->empty())
                *silent_cause_ += "（" + *last_fetch_cause_ + "）";
        }
        cause = *silent_cause_;
        text = "timed out: no usable answer from " + base_ + " within " + seconds + " s";
        tickvault_last_error_ = text;
        last_fetch_cause_ = cause;
    }
    throw TickvaultHttpError(text, cause);
}

std::optional<ServerWait> TickvaultClient::server_wait() const
{
    if (!silence_.waiting())
        return std::nullopt;
    return ServerWait{base(), silence_.waited()};
}

void TickvaultClient::set_silence(double bound, std::function<double()> now)
{
    silence_.configure(bound, std::move(now));
}

std::string TickvaultClient::_fetch_table(const std::string& table, const std::string& code, const std::string& start,
                                          const std::string& end, bool want_json, const std::string& cmd,
                                          const std::string& day_wildcard)
{
    return fetch_answer(_query_url(table, code, start, end, want_json, cmd, day_wildcard)).first;
}

std::string TickvaultClient::_probe_mode()
{
    try {
        const std::string url = _query_url("日k", "600519", "20250102", "20250110", true, "vals", "");
        return answer_has_values(_get(url, std::min(timeout_, 6.0))) ? "json" : "none";
    } catch (const std::exception&) {
        return "none";
    }
}

std::pair<std::string, int> TickvaultClient::reachability_target(const std::string& base,
                                                                 const std::string& fallback_host)
{
    const UrlParts parts = split_url(base);
    const std::string host = parts.host.empty() ? fallback_host : parts.host;
    return {host, parts.port.value_or(parts.scheme == "https" ? 443 : 80)};
}

std::pair<bool, std::string> TickvaultClient::check_reachable(double timeout)
{
    try {
        const auto [host, port] = reachability_target(base(), this->host());
        const std::string error = tcp_connect_error(host, port, timeout);
        return {error.empty(), error};
    } catch (const std::exception&) {
        return {false, net_cause_text(NetFailureCause::bad_url)};
    }
}

std::optional<std::string> TickvaultClient::diagnostic_note() const
{
    if (!used_online_fallback_)
        return std::nullopt;
    std::string err = tickvault_last_error().value_or("");
    if (err.empty())
        err = "连接失败";
    std::string low = err;
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto has = [](const std::string& text, const char* part) { return text.find(part) != std::string::npos; };
    std::string hint;
    if (has(err, "401") || has(low, "no_token") || has(low, "token") || has(low, "403") || has(err, "登录")) {
        hint = "未登录、下载令牌失效或无权限—— tickvault 下载已启用令牌鉴权，仅登录软件的用户可下载。"
               "请到「会员中心」重新登录后再取数（登录后令牌随取数自动带上）。";
    } else if (has(err, "404")) {
        hint = "反代路径不存在（404）—— 请确认站点 https://域名/tickvault/ 的反向代理规则与后端 tickvault "
               "服务是否都在运行。";
    } else if (has(err, "50") && has(low, "http 5")) {
        hint = "服务端网关错误（5xx）—— 反代后端 tickvault 未启动或已崩溃，请联系管理员。";
    } else if (has(low, "timed out") || has(low, "timeout") || has(low, "refused") || has(low, "unreachable")
               || has(low, "getaddrinfo") || has(low, "nameresolution") || has(low, "resolve") || has(low, "ssl")) {
        // Name-lookup failures read "Could not resolve host" in this transport.
        hint = "网络不可达 —— 请检查本机网络、域名解析与服务器 443 端口是否正常。";
    } else {
        hint = "详情见上方错误信息。";
    }
    return "⚠ 行情数据未走 tickvault（" + base() + "）：" + err + "\n" + hint
        + "\n已回退在线 1 分钟行情（历史约 2 个月），长周期回测起始日可能不全。";
}

BarList TickvaultClient::get_one(const std::string& code_in, const std::string& start, const std::string& end,
                                 const std::string& frequency, const std::optional<std::string>& fq_in,
                                 const BarFields&, bool log_usage)
{
    const std::string fq = fq_in.value_or(fq_pref());
    const std::string code = _norm_code(code_in);
    if (code.empty())
        return {};
    const MemKey key{frequency, code, start, end, fq};
    std::string tag;
    std::function<bool()> stop_test;
    {
        std::lock_guard g(lock_);
        if (const auto hit = mem_.find(key); hit != mem_.end())
            return hit->second;
        tickvault_last_error_.reset();
        tag = source_tag_;
        stop_test = stop_test_;
    }
    // Every request of this fetch, the online sources' too, ends soon
    // after a stop, name lookups included.
    const RequestStopScope stop_scope(stop_test);
    tickvault_unavailable_ = false;
    used_online_fallback_ = false;

    BarList bars;
    try {
        bars = _try_real(code, start, end, frequency);
    } catch (const std::exception& e) {
        bars.clear();
        std::lock_guard g(lock_);
        if (!tickvault_last_error_)
            tickvault_last_error_ = e.what();
    }
    const std::optional<std::string> err = tickvault_last_error();
    std::optional<std::string> src;
    std::string concrete;
    if (!bars.empty()) {
        src = "tickvault";
        concrete = tag.empty() ? "tickvault" : tag;
    }
    if (bars.empty() && online_fallback_) {
        try {
            auto [online, key_name] = _online_fetch(code, start, end, frequency, fq);
            if (!online.empty()) {
                bars = std::move(online);
                src = "online";
                concrete = key_name.value_or("online");
                if (err && !err->empty()) {
                    tickvault_unavailable_ = true;
                    used_online_fallback_ = true;
                }
            }
        } catch (const std::exception&) {
            // The online sources failed too: the synthetic bars below, or
            // none, are what the source log records for this request.
        }
    }
    if (bars.empty() && synthetic_fallback_) {
        bars = _synthetic(code, frequency, 260, code, start, end);
        if (!bars.empty())
            src = concrete = "synthetic";
    }

    std::lock_guard g(lock_);
    if (src) {
        last_source_ = src;
        ++source_counts_[*src];
    }
    if (!bars.empty()) {
        SourceLogEntry entry{frequency, _freq_level_label(frequency), concrete, code, {}, {}, int(bars.size())};
        for (const BarRecord& bar : bars) {
            if (bar.date == 0)
                continue;
            const std::string day = day_prefix(bar.date);
            if (entry.start.empty() || day < entry.start)
                entry.start = day;
            if (entry.end.empty() || day > entry.end)
                entry.end = day;
        }
        if (log_usage)
            source_log_.push_back(std::move(entry));
        else
            unlogged_[key] = std::move(entry);
    }
    if (src != "synthetic" && bars.size() <= kKeptBars)
        mem_[key] = bars;
    return bars;
}

BarList TickvaultClient::_try_real(const std::string& code, const std::string& start_in, const std::string& end_in,
                                   const std::string& frequency)
{
    const std::optional<std::string> table = _freq_table(frequency);
    if (!table)
        return {};
    if (*table == "分钟k")
        return _try_real_minute(code, start_in, end_in, frequency);
    std::string start = start_in;
    std::string end = end_in;
    if (start.empty() && end.empty()) {
        end = local_today_text();
        start = std::to_string(std::stoi(end.substr(0, 4)) - 2) + "0101";
    }
    BarList bars;
    for (const char* cmd : {"vals", "get"}) {
        try {
            const std::string url = _query_url(*table, code, start, end, std::string(cmd) == "vals", cmd, "");
            bars = fetch_answer(url).second;
        } catch (const std::exception&) {
            bars.clear();
        }
        if (!bars.empty())
            break;
    }
    if (bars.empty() || (start.empty() && end.empty()))
        return bars;
    const std::int64_t lo = start.empty() ? 0 : std::stoll(start);
    const std::int64_t hi = end.empty() ? 100000000 : std::stoll(end);
    BarList kept;
    for (BarRecord& bar : bars) {
        const std::int64_t day = leading_number(bar.date, 8);
        if (day >= lo && day <= hi)
            kept.push_back(std::move(bar));
    }
    return kept;
}

BarList TickvaultClient::_try_real_minute(const std::string& code, const std::string& start, const std::string& end,
                                          const std::string& frequency)
{
    SharedBars raw = _fetch_minute_1m(code, start, end);
    if (!raw || raw->empty())
        return {};
    // One copy of the window's bars in range; the window itself is freed
    // here unless the client keeps it.
    const std::int64_t lo = start.empty() ? 0 : std::stoll(start + "000000");
    const std::int64_t hi = end.empty() ? 100000000000000 : std::stoll(end + "235959");
    const auto inside = [lo, hi](const BarRecord& bar) {
        const std::int64_t stamp = leading_number(bar.date, 14);
        return stamp >= lo && stamp <= hi;
    };
    BarList bars;
    bars.reserve(static_cast<std::size_t>(std::count_if(raw->begin(), raw->end(), inside)));
    std::copy_if(raw->begin(), raw->end(), std::back_inserter(bars), inside);
    raw.reset();
    if (frequency == "1m")
        return bars;
    const SharedBars merged =
        _merge_minutes_to_period(std::make_shared<const BarList>(std::move(bars)), frequency, code);
    return merged ? *merged : BarList{};
}

SharedBars TickvaultClient::_fetch_minute_1m(const std::string& code, const std::string& start, const std::string& end)
{
    const MinKey key{code, start, end};
    {
        std::lock_guard g(lock_);
        if (const auto hit = mem_min_.find(key); hit != mem_min_.end())
            return hit->second;
    }
    using std::chrono::year_month_day;
    const year_month_day first_day{std::chrono::year(2025), std::chrono::January, std::chrono::day(2)};
    const year_month_day today = *read_ymd(local_today_text());
    std::optional<year_month_day> d0 = start.empty() ? std::optional(first_day) : read_ymd(start);
    std::optional<year_month_day> d1 = end.empty() ? std::optional(today) : read_ymd(end);
    if (!d0 || !d1) {
        d0 = first_day;
        d1 = today;
    }
    if (std::chrono::sys_days(*d0) > std::chrono::sys_days(*d1))
        std::swap(d0, d1);
    const std::vector<std::string> prefixes = batch_prefixes(*d0, *d1);
    last_batches_ = int(prefixes.size());

    // Batches join the window in batch order as soon as every earlier one is
    // in, and each is freed once joined.
    std::vector<std::optional<BarList>> batches(prefixes.size());
    std::vector<bool> arrived(prefixes.size(), false);
    std::size_t joined = 0;
    bool failed = false;
    auto rows = std::make_shared<BarList>();
    std::function<bool()> stop_test;
    {
        std::lock_guard g(lock_);
        stop_test = stop_test_;
    }
    {
        FetchGroup<BarList> batches_group;
        for (const std::string& prefix : prefixes)
            batches_group.submit([this, code, prefix, stop_test] {
                const RequestStopScope stop_scope(stop_test);
                const std::string url = _query_url("分钟k", code, {}, {}, true, "vals", prefix);
                return fetch_answer(url).second;
            });
        while (auto done = batches_group.next_done()) {
            // A stopped run drops the batches not yet asked for; the window
            // then has a gap and is not kept.
            if (stop_test && stop_test()) {
                batches_group.cancel_queued();
                failed = true;
            }
            arrived[done->index] = true;
            if (done->value)
                batches[done->index] = std::move(done->value);
            else
                failed = true;
            for (; joined < batches.size() && arrived[joined]; ++joined) {
                if (batches[joined])
                    rows->insert(rows->end(), batches[joined]->begin(), batches[joined]->end());
                batches[joined].reset();
            }
        }
    }
    SharedBars result = std::move(rows);
    // A window with a failed batch has a gap: ask again next time. Long
    // windows are not kept (see kKeptBars).
    if (!failed && result->size() <= kKeptBars) {
        std::lock_guard g(lock_);
        mem_min_[key] = result;
    }
    return result;
}

void TickvaultClient::set_stop_test(std::function<bool()> stop)
{
    std::lock_guard g(lock_);
    stop_test_ = std::move(stop);
}

void TickvaultClient::log_kept_usage(const std::string& code, const std::string& start, const std::string& end,
                                     const std::string& frequency, const std::optional<std::string>& fq)
{
    const MemKey key{frequency, _norm_code(code), start, end, fq.value_or(fq_pref())};
    std::lock_guard g(lock_);
    if (const auto entry = unlogged_.find(key); entry != unlogged_.end()) {
        source_log_.push_back(std::move(entry->second));
        unlogged_.erase(entry);
    }
}

void TickvaultClient::reset_source_stats()
{
    std::lock_guard g(lock_);
    last_source_.reset();
    unlogged_.clear();
    for (auto& [name, count] : source_counts_)
        count = 0;
    source_log_.clear();
    mem_.clear();
    last_fetch_cause_.reset();
    silent_cause_.reset();
    silence_.reset();
}

std::vector<SourceBreakdownRow> TickvaultClient::source_breakdown() const
{
    return _source_breakdown(source_log());
}

std::optional<std::string> TickvaultClient::source_note() const
{
    std::lock_guard g(lock_);
    return _source_note(source_counts_, source_log_, source_tag_);
}

} // namespace brindle::bt

#pragma once
// Why a request failed, in the words the user reads. One classification for
// every service of the program (quotes, charts, backtest data, holidays,
// cloud), so that a time-out reads the same everywhere and each cause keeps
// its own text instead of a generic "unavailable".
#include <exception>
#include <string>

namespace brindle {

class NetError;

enum class NetFailureCause {
    timeout,         // no answer within the time allowed
    refused,         // nothing listens on the server's port
    name_not_found,  // the host name does not resolve
    proxy_not_found, // the proxy's name does not resolve
    no_connection,   // unreachable, or another connection failure
    certificate,     // the server's certificate is not trusted
    wrong_host,      // the certificate names another host
    secure_channel,  // another handshake failure
    cut_reply,       // the connection ended before the answer was whole
    too_large,       // the answer went past its size bound
    http_status,     // the server answered with an error status
    aborted,         // the caller stopped the request
    bad_url,
    other,
};

NetFailureCause net_failure_cause(const NetError& error);

// The Chinese text of a cause ("连接服务器超时", "回复数据过大"...); an
// http_status reads "服务器返回 <status>" only through net_failure_text.
std::string net_cause_text(NetFailureCause cause);

// The cause of any failure of a fetch: a NetError's cause, the status of an
// HttpError, and for every other exception the text of an answer that could
// not be read (what a parser throws).
std::string net_failure_text(const std::exception& error);

// An answer that arrived but could not be read (garbage, a wrong format).
inline constexpr const char* NET_UNREADABLE_ANSWER = "回复无法识别";
// An answer that was readable but held nothing.
inline constexpr const char* NET_EMPTY_ANSWER = "回复中没有数据";

} // namespace brindle

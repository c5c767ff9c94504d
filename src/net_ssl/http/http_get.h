#pragma once
// The blocking HTTP GET of the market data and the online holiday sources:
// browser-like headers, a few tries for sporadic failures, an optional
// deadline shared by a whole source chain, and the body decoded as UTF-8 or
// else GB18030.
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace brindle {

class Opener;

inline constexpr const char* _MARKET_UA = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                          "(KHTML, like Gecko) Chrome/120.0 Safari/537.36";
// Sent when the caller names no Referer: the Tencent stock site.
inline constexpr const char* HTTP_DEFAULT_REFERER = "https://gu.qq.com/";

using HttpDeadline = std::optional<std::chrono::steady_clock::time_point>;

// Size bounds of the answers, each well above what its service sends: a
// quote batch of 50 keys is some 40 KB, a K-line or minute series a few
// hundred KB, a holiday map of one year a few KB.
inline constexpr std::size_t QUOTE_REPLY_MAX_BYTES = std::size_t(1) << 20;
inline constexpr std::size_t SERIES_REPLY_MAX_BYTES = std::size_t(4) << 20;
inline constexpr std::size_t HOLIDAY_REPLY_MAX_BYTES = std::size_t(256) << 10;

// The process-wide opener of these requests, taken once from opener().
// A failure passes on and leaves it unset, so the next call tries again.
const Opener& _market_opener();
// What _market_opener does, over a slot, lock and source of the caller's:
// `source` runs once, under `lock`, until it succeeds; afterwards every
// thread reads the slot without the lock.
const Opener& http_opener_once(std::atomic<const Opener*>& slot, std::mutex& lock,
                               const std::function<const Opener&()>& source);

// GET `url` and return the body as text. `timeout` (seconds, 0 = 12) bounds
// one try; `deadline` is the chain's absolute deadline; `retries` is the
// number of tries in total (at least 1); an empty `referer` sends the
// default. Throws HttpError at once for an error status, NetError(timeout)
// "market fetch budget exhausted" when at most 1 s of the deadline is left
// before a try, otherwise the last try's error. An answer longer than
// `max_bytes` fails at once with NetError(too_large): a longer try would not
// be shorter.
QString _market_http_get(const QString& url, double timeout = 12, HttpDeadline deadline = std::nullopt, int retries = 2,
                         const QString& referer = QString(), std::size_t max_bytes = SERIES_REPLY_MAX_BYTES);

// UTF-8 when the bytes are valid UTF-8, else GB18030 with undecodable bytes
// replaced by U+FFFD.
QString _http_decode_body(const std::string& body);

} // namespace brindle

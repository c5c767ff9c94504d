#include "net_ssl/http/http_get.h"

#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "net_ssl/http/gb18030_text.h"
#include "net_ssl/http/http_abort.h"
#include "net_ssl/http/http_transport.h"
#include "net_ssl/net_error.h"
#include "net_ssl/opener.h"
#include "net_ssl/retry_pause.h"

namespace brindle {

namespace {

std::atomic<const Opener*> _MARKET_OPENER{nullptr};
std::mutex _MARKET_OPENER_LOCK;

constexpr double kDefaultTimeout = 12.0;
constexpr double kLastSecond = 1.0;
constexpr std::chrono::duration<double> kPause{0.15};

double seconds_left(const HttpTransport& io, std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::duration<double>(deadline - io.now()).count();
}

} // namespace

const Opener& http_opener_once(std::atomic<const Opener*>& slot, std::mutex& lock,
                               const std::function<const Opener&()>& source)
{
    if (const Opener* ready = slot.load(std::memory_order_acquire))
        return *ready;
    std::lock_guard guard(lock);
    if (!slot.load(std::memory_order_relaxed))
        slot.store(&source(), std::memory_order_release);
    return *slot.load(std::memory_order_relaxed);
}

const Opener& _market_opener()
{
    return http_opener_once(_MARKET_OPENER, _MARKET_OPENER_LOCK, []() -> const Opener& { return opener(); });
}

QString _http_decode_body(const std::string& body)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
    if (!utf8.hasError())
        return text;
    return Gb18030Text::decode_lossy(body);
}

QString _market_http_get(const QString& url, double timeout, HttpDeadline deadline, int retries, const QString& referer,
                         std::size_t max_bytes)
{
    const HttpTransport& io = HttpTransport::current();
    const int tries = std::max(1, retries);
    const std::string target = url.toStdString();
    Opener::check_url(target);

    std::exception_ptr last_error;
    for (int attempt = 0; attempt < tries; ++attempt) {
        http_throw_if_aborted();
        double t = timeout > 0 && std::isfinite(timeout) ? timeout : kDefaultTimeout;
        if (deadline) {
            const double remaining = seconds_left(io, *deadline);
            if (remaining <= kLastSecond)
                throw NetError(NetErrorKind::timeout, "market fetch budget exhausted");
            t = std::max(kLastSecond, std::min(t, remaining));
        }

        HttpRequest request;
        request.url = target;
        request.timeout = t;
        request.abort_flag = http_abort_flag();
        request.max_body_bytes = max_bytes;
        // With a chain deadline the whole try must end in time, not only
        // each wait on the server.
        if (deadline)
            request.total_timeout = t;
        request.headers = {
            {"User-Agent", _MARKET_UA},
            {"Referer", referer.isEmpty() ? std::string(HTTP_DEFAULT_REFERER) : referer.toStdString()},
            {"Cache-Control", "no-cache"},
            {"Pragma", "no-cache"},
        };

        try {
            return _http_decode_body(io.fetch(request));
        } catch (const HttpError&) {
            throw; // another source is the better remedy than the same URL
        } catch (const NetError& e) {
            if (e.kind() == NetErrorKind::aborted || e.kind() == NetErrorKind::too_large)
                throw;
            last_error = std::current_exception();
        } catch (...) {
            last_error = std::current_exception();
        }
        if (deadline && seconds_left(io, *deadline) <= kLastSecond)
            break;
        // A stopping worker (told so, or at exit) is not kept for another try.
        if (http_aborted() || requests_stopping())
            break;
        io.pause(kPause);
        if (http_aborted() || requests_stopping())
            break;
    }
    if (last_error)
        std::rethrow_exception(last_error);
    throw std::runtime_error("market http failed");
}

} // namespace brindle

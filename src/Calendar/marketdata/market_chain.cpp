#include "Calendar/marketdata/market_chain.h"

#include <stdexcept>

#include "Calendar/marketdata/market_clock.h"
#include "Calendar/marketdata/market_fetch_log.h"
#include "Calendar/marketdata/market_source_health.h"
#include "net_ssl/http/fetch_failure_causes.h"
#include "net_ssl/http/http_abort.h"
#include "net_ssl/net_error.h"
#include "net_ssl/net_failure_text.h"

namespace brindle {

MarketTimePoint MarketChainSteps::deadline_after(double budget_seconds)
{
    return market_steady_now()
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(budget_seconds));
}

bool MarketChainSteps::out_of_time(MarketTimePoint deadline)
{
    return http_aborted() || market_steady_now() >= deadline;
}

void MarketChainSteps::on_error(const QString& kind, const QString& source, int position, const QString& text,
                                const QString& cause)
{
    FetchFailureCauses::note_failure(kind, source, cause);
    _market_src_failed(kind, source, text);
    if (position > 0)
        _market_src_log(QStringLiteral("行情源降级 %1/%2: %3").arg(kind, source, text));
}

void MarketChainSteps::on_empty(const QString& kind, const QString& source, int position, bool unreadable)
{
    FetchFailureCauses::note_failure(kind, source,
                                     QString::fromUtf8(unreadable ? NET_UNREADABLE_ANSWER : NET_EMPTY_ANSWER));
    _market_src_failed(kind, source, QStringLiteral("empty payload"));
    if (position > 0)
        _market_src_log(QStringLiteral("行情源降级 %1/%2: 空数据").arg(kind, source));
}

void MarketChainSteps::on_success(const QString& kind, const QString& source, int position)
{
    _market_src_ok(kind, source);
    if (position > 0)
        _market_src_log(QStringLiteral("行情源降级 %1 改用 %2").arg(kind, source));
}

void MarketChainSteps::on_skipped(const QString& kind, const QString& source)
{
    FetchFailureCauses::note_skipped(kind, source);
}

QString MarketChainSteps::cause_text(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(net_failure_text(e));
    } catch (...) {
        return QString::fromUtf8(NET_UNREADABLE_ANSWER);
    }
}

std::optional<QString> MarketChainSteps::error_text(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const NetError& e) {
        if (e.kind() == NetErrorKind::aborted || http_aborted())
            return std::nullopt;
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        if (http_aborted())
            return std::nullopt;
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace brindle

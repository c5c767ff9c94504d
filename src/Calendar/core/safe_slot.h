#pragma once
// safe_slot wraps a callable connected to a timer or signal: an exception it
// throws is written to crash.log under "slot:<name>" and swallowed, so the
// emitting code carries on. Thread cancellation still unwinds through it.
#include "Calendar/core/crash_log.h"

#include <QString>
#include <concepts>
#include <cxxabi.h>
#include <optional>
#include <type_traits>
#include <utility>

namespace brindle {

// `name` is the callable's qualified name as it should appear in the log,
// e.g. "BrindleCalendarApp._run_deferred". A callable returning R gives a
// wrapper returning std::optional<R> (empty when it threw); a void callable
// gives a void wrapper.
template <class F> auto safe_slot(QString name, F func)
{
    // The constraint lets QObject::connect see how many signal arguments the
    // callable takes.
    return [ name = std::move(name),
             func = std::move(func) ](auto&&... args) mutable requires std::invocable<F&, decltype(args)...>
    {
        using R = std::invoke_result_t<F&, decltype(args)...>;
        try {
            if constexpr (std::is_void_v<R>) {
                func(std::forward<decltype(args)>(args)...);
            } else {
                return std::optional<R>(func(std::forward<decltype(args)>(args)...));
            }
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            _log_exc(QStringLiteral("slot:%1").arg(name));
        }
        if constexpr (!std::is_void_v<R>)
            return std::optional<R>();
    };
}

} // namespace brindle

#pragma once
// crash.log in the data folder: `_log_exc` records the exception being
// handled under a key (at most one entry per key per 60 s, with the count of
// swallowed repeats in the next entry), `_log_note` records one line.
#include <QString>
#include <exception>
#include <functional>

class QDateTime;

namespace brindle {

// Records `error` (by default the exception being handled) with its type,
// message and the current call stack. Never throws.
void _log_exc(const QString& where = QString(), std::exception_ptr error = std::current_exception());

// As _log_exc, but only the first time `where` fails in this process: for
// fallbacks that a failure sends every call down. Never throws.
void _log_exc_once(const QString& where, std::exception_ptr error = std::current_exception());

// Records one line of text; no limit, no stack. Never throws.
void _log_note(const QString& where = QString());

// The traceback block of an entry: the current call stack, innermost last,
// then a line with the error's type and message. Shared with the
// uncaught-exception hook.
QString format_exception_traceback(std::exception_ptr error);

// Appends `text` as UTF-8 to crash.log in one write. Never throws.
void append_crash_log(const QString& text);

// Local wall-clock stamp "%Y-%m-%d %H:%M:%S" of crash.log entries.
QString crash_log_stamp();

// Test seam: replaces the monotonic clock (seconds) and the local wall clock
// of the rate limit and the entry headers; an empty function restores the
// real one. Also forgets every key's limit.
struct CrashLogClock {
    std::function<double()> monotonic;
    std::function<QDateTime()> local_now;
};
void _set_crash_log_clock(const CrashLogClock& clock);

// Number of keys the rate limit remembers (for tests of its bound).
int _log_exc_seen_size();

} // namespace brindle

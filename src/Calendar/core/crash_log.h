#pragma once
// crash.log in the data folder: `_log_exc` records the exception being
// handled under a key (rate-limited per key), `_log_note` records one line.
#include <QString>
#include <exception>

namespace brindle {

void _log_exc(const QString& where, std::exception_ptr error = std::current_exception());
void _log_note(const QString& where);

} // namespace brindle

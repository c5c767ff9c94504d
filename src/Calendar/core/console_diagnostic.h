#pragma once
// One-line diagnostics on the standard output (a failed conversion, a reminder
// that fired). Nothing reads them; a process without a console loses them.
#include <QString>

namespace brindle {

// Writes the text as UTF-8 plus a line end and flushes.
void print_diagnostic_line(const QString& text);

} // namespace brindle

#include "Calendar/core/console_diagnostic.h"

#include <cstdio>

namespace brindle {

void print_diagnostic_line(const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

} // namespace brindle

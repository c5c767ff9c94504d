#pragma once
// Reads the test's crash.log so that guards can be checked by what they wrote.
#include "Calendar/core/data_paths.h"
#include "support/temp_data_dir.h"

#include <QString>

namespace brindle::test {

inline QString crash_log_text()
{
    return QString::fromUtf8(read_bytes(data_file(QStringLiteral("crash.log"))));
}

} // namespace brindle::test

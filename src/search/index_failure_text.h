#pragma once
// The cause of a failed index read or write, in the words the user reads:
// a full disk, an index file that cannot be written, is damaged or is held
// by another program.
#include <QString>

#include <exception>

namespace brindle {

QString index_failure_cause(const std::exception_ptr& error);

} // namespace brindle

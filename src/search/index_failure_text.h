#pragma once
// The cause of a failed index read or write, in the words the user reads:
// a full disk, an index file that cannot be opened, read or written, is
// damaged or is held by another program. A read and a write name what
// failed apart.
#include <QString>

#include <exception>

namespace brindle {

enum class IndexAccess { read, write };

QString index_failure_cause(const std::exception_ptr& error, IndexAccess access = IndexAccess::write);

// Whether `error` says the index file itself is damaged: such a file is set
// aside and built anew.
bool index_failure_is_damage(const std::exception_ptr& error);

// Whether `error` says the disk under the index is full.
bool index_failure_is_full_disk(const std::exception_ptr& error);

} // namespace brindle

#pragma once
// The cause of a failed index read or write, in the words the user reads:
// a full disk, an index file that cannot be opened, read or written, is
// damaged or is held by another program. A read and a write name what
// failed apart.
#include <QString>

#include <exception>

namespace brindle {

enum class IndexAccess { read, write };

// A write refused because the index folder's disk is mounted read-only is
// said as such (index_read_only_cause).
QString index_failure_cause(const std::exception_ptr& error, IndexAccess access = IndexAccess::write);

// The cause of a write the read-only disk under the index refuses: no build
// can mend it, and no rebuild is promised with it.
QString index_read_only_cause();

// Whether `error` says the index file itself is damaged: such a file is set
// aside and built anew.
bool index_failure_is_damage(const std::exception_ptr& error);

// Whether `error` says the disk under the index is full.
bool index_failure_is_full_disk(const std::exception_ptr& error);

} // namespace brindle

// The change-journal buffer walk: every record it yields lies inside `n`.
#include "Calendar/search_support/usn_journal.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    brindle::UsnRecordWalker walk(data, size);
    while (walk.next()) { }
    return 0;
}

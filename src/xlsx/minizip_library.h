#pragma once
// minizip's entry points, bound on the first workbook read. Linked, the
// library would be mapped and bound before every start, while most runs
// never read a workbook.
#include <unzip.h>

namespace brindle {

#define BRINDLE_MINIZIP_CALLS(X)                                                                          \
    X(unzOpen64) X(unzClose) X(unzLocateFile) X(unzGetCurrentFileInfo64) X(unzOpenCurrentFile)           \
    X(unzReadCurrentFile) X(unzCloseCurrentFile)

// Each member carries the name and type of the library function it calls.
struct MinizipCalls {
#define BRINDLE_MINIZIP_SLOT(name) decltype(&::name) name = nullptr;
    BRINDLE_MINIZIP_CALLS(BRINDLE_MINIZIP_SLOT)
#undef BRINDLE_MINIZIP_SLOT
};

// The process's minizip, loaded once; throws XlsxError with the Chinese text
// for the user when the library or an entry point is missing.
const MinizipCalls& minizip_calls();

} // namespace brindle

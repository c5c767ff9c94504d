#pragma once
// The workbook libraries are opened on first use; this binds one library's
// entry points and names what is missing for the user's error text.
#include "platform/lazy_library.h"

#include <QString>

namespace brindle {

template <class Calls>
struct XlsxLibraryCalls {
    Calls calls;
    QString missing;  // empty when every call is bound
};

// Opens `soname` and lets `bind_all(bind, calls)` fill the calls, where
// `bind(name, &calls.name)` looks one entry point up. `missing` names the
// library, or the library and its first absent entry point.
template <class Calls, class BindAll>
XlsxLibraryCalls<Calls> load_xlsx_library_calls(const char* soname, BindAll bind_all)
{
    XlsxLibraryCalls<Calls> loaded;
    LazyLibrary library(soname);
    if (!library.loaded()) {
        loaded.missing = QString::fromUtf8(soname);
        return loaded;
    }
    const auto bind = [&](const char* name, auto* slot) {
        if (!library.bind(name, slot) && loaded.missing.isEmpty())
            loaded.missing = QString::fromUtf8(soname) + QStringLiteral(": ") + QString::fromUtf8(name);
    };
    bind_all(bind, loaded.calls);
    return loaded;
}

} // namespace brindle

#include "xlsx/minizip_library.h"

#include "xlsx/xlsx_error.h"

#include <QString>

#include "platform/lazy_library.h"

namespace brindle {

namespace minizip_library_detail {

constexpr const char* kMinizipLibrary = "libminizip.so.1";

struct LoadedMinizip {
    MinizipCalls calls;
    QString missing;  // empty when every call is bound
};

LoadedMinizip load_minizip()
{
    LoadedMinizip loaded;
    LazyLibrary library(kMinizipLibrary);
    if (!library.loaded()) {
        loaded.missing = QString::fromUtf8(kMinizipLibrary);
        return loaded;
    }
    MinizipCalls& c = loaded.calls;
#define BRINDLE_BIND_MINIZIP(name)                                                            \
    if (!library.bind(#name, &c.name) && loaded.missing.isEmpty())                             \
        loaded.missing = QString::fromUtf8(kMinizipLibrary) + QStringLiteral(": ") + QStringLiteral(#name);
    BRINDLE_MINIZIP_CALLS(BRINDLE_BIND_MINIZIP)
#undef BRINDLE_BIND_MINIZIP
    return loaded;
}

} // namespace minizip_library_detail

const MinizipCalls& minizip_calls()
{
    static const minizip_library_detail::LoadedMinizip loaded = minizip_library_detail::load_minizip();
    if (!loaded.missing.isEmpty())
        throw XlsxError(QStringLiteral("读取 Excel 失败：缺少组件 %1").arg(loaded.missing));
    return loaded.calls;
}

} // namespace brindle

#include "xlsx/minizip_library.h"

#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_library_calls.h"

namespace brindle {

const MinizipCalls& minizip_calls()
{
    static const auto loaded = load_xlsx_library_calls<MinizipCalls>("libminizip.so.1", [](auto bind, MinizipCalls& c) {
#define BRINDLE_BIND_MINIZIP(name) bind(#name, &c.name);
        BRINDLE_MINIZIP_CALLS(BRINDLE_BIND_MINIZIP)
#undef BRINDLE_BIND_MINIZIP
    });
    if (!loaded.missing.isEmpty())
        throw XlsxError(QStringLiteral("读取 Excel 失败：缺少组件 %1").arg(loaded.missing));
    return loaded.calls;
}

} // namespace brindle

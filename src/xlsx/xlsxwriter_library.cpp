#include "xlsx/xlsxwriter_library.h"

#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_library_calls.h"

namespace brindle {

const XlsxwriterCalls& xlsxwriter_calls()
{
    static const auto loaded =
        load_xlsx_library_calls<XlsxwriterCalls>("libxlsxwriter.so." LXW_SOVERSION, [](auto bind, XlsxwriterCalls& c) {
#define BRINDLE_BIND_XLSXWRITER(name) bind(#name, &c.name);
            BRINDLE_XLSXWRITER_CALLS(BRINDLE_BIND_XLSXWRITER)
#undef BRINDLE_BIND_XLSXWRITER
        });
    if (!loaded.missing.isEmpty())
        throw XlsxError(QStringLiteral("保存 Excel 失败：缺少组件 %1").arg(loaded.missing));
    return loaded.calls;
}

} // namespace brindle

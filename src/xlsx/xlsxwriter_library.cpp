#include "xlsx/xlsxwriter_library.h"

#include "xlsx/xlsx_error.h"

#include <QString>

#include "platform/lazy_library.h"

namespace brindle {

namespace xlsxwriter_library_detail {

constexpr const char* kXlsxwriterLibrary = "libxlsxwriter.so." LXW_SOVERSION;

struct LoadedXlsxwriter {
    XlsxwriterCalls calls;
    QString missing;  // empty when every call is bound
};

LoadedXlsxwriter load_xlsxwriter()
{
    LoadedXlsxwriter loaded;
    LazyLibrary library(kXlsxwriterLibrary);
    if (!library.loaded()) {
        loaded.missing = QString::fromUtf8(kXlsxwriterLibrary);
        return loaded;
    }
    XlsxwriterCalls& c = loaded.calls;
#define BRINDLE_BIND_XLSXWRITER(name)                                                         \
    if (!library.bind(#name, &c.name) && loaded.missing.isEmpty())                             \
        loaded.missing = QString::fromUtf8(kXlsxwriterLibrary) + QStringLiteral(": ") + QStringLiteral(#name);
    BRINDLE_XLSXWRITER_CALLS(BRINDLE_BIND_XLSXWRITER)
#undef BRINDLE_BIND_XLSXWRITER
    return loaded;
}

} // namespace xlsxwriter_library_detail

const XlsxwriterCalls& xlsxwriter_calls()
{
    static const xlsxwriter_library_detail::LoadedXlsxwriter loaded = xlsxwriter_library_detail::load_xlsxwriter();
    if (!loaded.missing.isEmpty())
        throw XlsxError(QStringLiteral("保存 Excel 失败：缺少组件 %1").arg(loaded.missing));
    return loaded.calls;
}

} // namespace brindle

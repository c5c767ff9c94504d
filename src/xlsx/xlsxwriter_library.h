#pragma once
// libxlsxwriter's entry points, bound on the first workbook written. The
// library brings OpenSSL's libcrypto with it: linked, both would be mapped and
// relocated before every start, while most runs never export a workbook.
#include <xlsxwriter.h>

namespace brindle {

#define BRINDLE_XLSXWRITER_CALLS(X)                                                                       \
    X(workbook_new_opt) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_close) X(format_set_bold) \
    X(format_set_num_format) X(worksheet_write_string) X(worksheet_write_number) X(worksheet_write_boolean)   \
    X(worksheet_write_datetime) X(worksheet_write_blank) X(worksheet_set_column) X(worksheet_freeze_panes)    \
    X(lxw_strerror)

// Each member carries the name and type of the library function it calls.
struct XlsxwriterCalls {
#define BRINDLE_XLSXWRITER_SLOT(name) decltype(&::name) name = nullptr;
    BRINDLE_XLSXWRITER_CALLS(BRINDLE_XLSXWRITER_SLOT)
#undef BRINDLE_XLSXWRITER_SLOT
};

// The process's libxlsxwriter, loaded once; throws XlsxError with the Chinese
// text for the user when the library or an entry point is missing.
const XlsxwriterCalls& xlsxwriter_calls();

} // namespace brindle

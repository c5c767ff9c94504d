#include "xlsx/xlsx_number_format.h"

namespace brindle {
namespace {

XlsxNumberKind builtin_kind(int id)
{
    if ((id >= 14 && id <= 17) || id == 22)
        return XlsxNumberKind::DateTime;
    if ((id >= 18 && id <= 21) || id == 45 || id == 47)
        return XlsxNumberKind::Time;
    if (id == 46)
        return XlsxNumberKind::Duration;
    // East Asian locale date formats (年/月/日 forms) that files reference
    // without defining them.
    if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return XlsxNumberKind::DateTime;
    return XlsxNumberKind::Number;
}

} // namespace

XlsxNumberKind xlsx_number_kind(int builtin_id, const QString& code)
{
    if (code.isEmpty())
        return builtin_kind(builtin_id);
    if (code.compare(QStringLiteral("general"), Qt::CaseInsensitive) == 0)
        return XlsxNumberKind::Number;
    // Only the first section (positive numbers) decides. "m" is a month
    // beside y or d and minutes beside h or s.
    bool has_date = false;
    bool has_time = false;
    bool has_m = false;
    bool in_quotes = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (in_quotes) {
            if (ch == u'"')
                in_quotes = false;
            continue;
        }
        if (ch == u'"') {
            in_quotes = true;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i; // the next character is literal or padding
        } else if (ch == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            if (end < 0)
                break;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (inner == u"h" || inner == u"hh" || inner == u"m" || inner == u"mm" || inner == u"s" || inner == u"ss")
                return XlsxNumberKind::Duration;
            i = end; // colours, conditions and locales
        } else if (ch == u';') {
            break;
        } else {
            const QChar lower = ch.toLower();
            if (lower == u'y' || lower == u'd')
                has_date = true;
            else if (lower == u'h' || lower == u's')
                has_time = true;
            else if (lower == u'm')
                has_m = true;
        }
    }
    if (has_date || (has_m && !has_time))
        return XlsxNumberKind::DateTime;
    if (has_time)
        return XlsxNumberKind::Time;
    return XlsxNumberKind::Number;
}

} // namespace brindle

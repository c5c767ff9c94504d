#include "Calendar/app/chinese_system_dates.h"

#include <QByteArray>
#include <QtGlobal>

#include <clocale>

namespace brindle {

namespace {

bool names_chinese_locale(const QByteArray& value)
{
    return value.startsWith("zh");
}

} // namespace

void prefer_chinese_system_dates()
{
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        if (names_chinese_locale(all))
            return;
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    const QByteArray time = qgetenv("LC_TIME");
    const QByteArray effective = time.isEmpty() ? qgetenv("LANG") : time;
    if (!names_chinese_locale(effective))
        qputenv("LC_TIME", QByteArrayLiteral("zh_CN.UTF-8"));
}

void restore_c_library_locale()
{
    for (const int category : {LC_CTYPE, LC_COLLATE, LC_MESSAGES, LC_MONETARY})
        std::setlocale(category, "");
}

} // namespace brindle

#include "platform/portable_name.h"

namespace brindle {

QString portable_name_problem(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("名称无效");
    for (const QChar ch : name) {
        if (ch.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(ch))
            return QStringLiteral("名称含非法字符");
    }
    return {};
}

} // namespace brindle

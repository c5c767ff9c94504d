#include "file_extract/fm_name_parts.h"

namespace brindle {

FmNameParts fm_split_ext(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return {name, QString()};
    for (qsizetype i = 0; i < dot; ++i) {
        if (name[i] != u'.')
            return {name.left(dot), name.mid(dot)};
    }
    return {name, QString()};
}

QString fm_numbered_name(const QString& name, qint64 n)
{
    const FmNameParts parts = fm_split_ext(name);
    return parts.stem + QStringLiteral(" (") + QString::number(n) + u')' + parts.ext;
}

} // namespace brindle

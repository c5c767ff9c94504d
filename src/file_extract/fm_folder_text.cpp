#include "file_extract/fm_folder_text.h"

namespace brindle {

QString _strip_dir_sep(const QString& p, const PathPolicy& policy)
{
    if (p.isEmpty())
        return p;
    QString s = p;
    while (s.endsWith(u'/'))
        s.chop(1);
    if (!policy.is_windows())
        return s.isEmpty() ? QStringLiteral("/") : s;
    while (s.endsWith(u'\\'))
        s.chop(1);
    if (s.size() == 2 && s[1] == u':' && s[0].isLetter())
        return s + u'\\';
    return s;
}

QString fm_folder_text(const QString& typed, const PathPolicy& policy)
{
    QString s = typed.trimmed();
    if (policy.is_windows())
        s.replace(u'/', u'\\');
    return _strip_dir_sep(s, policy);
}

} // namespace brindle

#include "Calendar/filesearch/search_query.h"

#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/search_support/search_roots.h"

#include <QSet>

namespace brindle {

QStringList _split_search_words(const QString& text)
{
    QStringList words;
    QString cur;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!cur.isEmpty())
                words.append(cur);
            cur.clear();
        } else {
            cur.append(c);
        }
    }
    if (!cur.isEmpty())
        words.append(cur);
    return words;
}

ParsedQuery _parse_search_text(const QString& text, const std::function<QStringList()>& default_roots,
                               const PathPolicy::DirExists& is_folder)
{
    ParsedQuery q;
    QStringList roots;
    for (const QString& word : _split_search_words(text)) {
        if (const auto root = _search_root_from_token(word, is_folder))
            roots.append(*root);
        else
            q.keywords.append(word);
    }
    if (roots.isEmpty() && default_roots)
        roots = default_roots();
    QSet<QString> seen;
    for (const QString& r : roots) {
        const QString key = _normalized_path_key(r);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        q.roots.append(r);
    }
    return q;
}

} // namespace brindle

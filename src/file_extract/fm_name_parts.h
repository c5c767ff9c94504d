#pragma once
// The name rules shared by the batch tools: a name's extension runs from
// its last "." when something other than dots comes before that dot
// ("a.tar.gz" → ".gz", "a." → ".", ".gitignore" and "README" → none), and a
// taken name is followed by "stem (n)ext" for n = 1, 2, ...
#include <QString>

namespace brindle {

struct FmNameParts {
    QString stem;
    QString ext;
};

FmNameParts fm_split_ext(const QString& name);

// "stem (n)ext" of `name`.
QString fm_numbered_name(const QString& name, qint64 n);

} // namespace brindle

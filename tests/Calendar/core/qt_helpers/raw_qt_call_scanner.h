#pragma once
// Finds calls to the Qt functions that the program reaches only through its
// own helpers (thread start, modal exec, style sheets, static dialogs) in
// C++ sources, outside the one file allowed to make each call.
#include <QMap>
#include <QString>
#include <QStringList>

namespace brindle::test {

struct RawCall {
    QString file;
    int line;
    QString what;
};

// `sources` maps a path relative to the source root ("src/...") to its text.
// Class hierarchies are read from all of them, so a subclass declared in one
// header is recognised where it is used.
QList<RawCall> find_raw_qt_calls(const QMap<QString, QString>& sources);

// The text with comments, string and character literals blanked out; line
// breaks are kept so that positions still map to lines.
QString strip_comments_and_literals(const QString& text);

} // namespace brindle::test

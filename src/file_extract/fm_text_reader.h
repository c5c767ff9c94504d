#pragma once
// The beginning of one text file for the grid's content column. The bytes
// are decoded strictly as UTF-8, else GBK, else GB 18030, else ISO-8859-1,
// with CR LF and CR read as LF; at most `max_chars` code points are kept,
// a longer text ends in a line break and "…(内容过长已截断)". Only regular
// files are opened, and without blocking, so a FIFO or device named x.txt
// answers "(无法读取内容)" at once, as does any file that cannot be read.
#include <QString>
#include <QStringList>

namespace brindle {

QString _fm_read_text(const QString& path, qsizetype max_chars = 262144);

// The 13 lower-case extensions of files whose text the grid shows.
const QStringList& fm_text_extensions();
bool fm_is_text_path(const QString& path);

} // namespace brindle

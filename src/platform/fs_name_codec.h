#pragma once
// Names as the file system holds them, in a QString and back without loss.
// Valid UTF-8 becomes its characters, a leading U+FEFF and the
// noncharacters U+FFFE and U+FFFF included. Each byte that is not part of
// valid UTF-8 becomes one character of U+F780..U+F7FF (0xF700 + the byte);
// a name that holds one of those characters literally has its bytes escaped
// the same way, so every byte string has exactly one spelling and
// fs_encode(fs_decode(b)) == b. The escapes are ordinary characters: they
// survive Qt's and SQLite's UTF-8 and UTF-16 conversions. Qt's own file
// classes encode a path with plain UTF-8, which is right unless the path
// holds an escape: system calls on paths from fs_decode take fs_encode.
#include <QByteArray>
#include <QString>
#include <cstddef>

class QUrl;

namespace brindle {

QString fs_decode(const char* bytes, std::size_t n);
QString fs_decode(const char* zero_ended);
QByteArray fs_encode(const QString& name);
// A file: URL naming the same bytes as fs_encode(path).
QUrl fs_local_file_url(const QString& path);
// The path a local file URL names, spelled as fs_decode spells its bytes: the
// inverse of fs_local_file_url. QUrl::toLocalFile turns bytes that are not
// UTF-8 into U+FFFD, so a name made with fs_local_file_url comes back only
// through this.
QString fs_path_of_local_url(const QUrl& url);
// UTF-8 text a store wrote, a leading U+FEFF kept (QString::fromUtf8 drops
// it); malformed bytes become U+FFFD.
QString utf8_text_keeping_bom(const char* bytes, qsizetype n);

} // namespace brindle

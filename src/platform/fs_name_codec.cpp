#include "platform/fs_name_codec.h"

#include <QUrl>
#include <cstring>

namespace brindle {

namespace fs_name_codec_detail {

constexpr char16_t kEscapeBase = 0xF700;
constexpr char16_t kEscapeFirst = 0xF780;
constexpr char16_t kEscapeLast = 0xF7FF;

bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at `p` (at most `left` bytes) and its
// code point, or 0 when the bytes there are not valid UTF-8.
int sequence_at(const unsigned char* p, std::size_t left, char32_t& cp)
{
    const unsigned char b = p[0];
    int len = 0;
    unsigned char lo = 0x80, hi = 0xBF; // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
        if (b == 0xE0)
            lo = 0xA0; // no overlong forms
        if (b == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (std::size_t(len) > left || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 1; i < len; ++i) {
        if (!continuation(p[i]))
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return len;
}

void append_code_point(QString& out, char32_t cp)
{
    if (cp < 0x10000) {
        out.append(QChar(char16_t(cp)));
        return;
    }
    cp -= 0x10000;
    out.append(QChar(char16_t(0xD800 + (cp >> 10))));
    out.append(QChar(char16_t(0xDC00 + (cp & 0x3FF))));
}

void append_utf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(char(cp));
    } else if (cp < 0x800) {
        out.append(char(0xC0 | (cp >> 6)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(char(0xE0 | (cp >> 12)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    } else {
        out.append(char(0xF0 | (cp >> 18)));
        out.append(char(0x80 | ((cp >> 12) & 0x3F)));
        out.append(char(0x80 | ((cp >> 6) & 0x3F)));
        out.append(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace fs_name_codec_detail

using namespace fs_name_codec_detail;

QString fs_decode(const char* bytes, std::size_t n)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    QString out;
    out.reserve(qsizetype(n));
    for (std::size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            out.append(QChar(char16_t(p[i++])));
            continue;
        }
        char32_t cp = 0;
        const int len = sequence_at(p + i, n - i, cp);
        if (len > 0 && (cp < kEscapeFirst || cp > kEscapeLast)) {
            append_code_point(out, cp);
            i += std::size_t(len);
            continue;
        }
        // Not UTF-8, or a literal escape character: byte by byte.
        const std::size_t bytes_here = len > 0 ? std::size_t(len) : 1;
        for (std::size_t k = 0; k < bytes_here; ++k)
            out.append(QChar(char16_t(kEscapeBase + p[i + k])));
        i += bytes_here;
    }
    return out;
}

QString fs_decode(const char* zero_ended)
{
    return fs_decode(zero_ended, std::strlen(zero_ended));
}

QByteArray fs_encode(const QString& name)
{
    QByteArray out;
    out.reserve(name.size() * 3);
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = name.at(i).unicode();
        if (c >= kEscapeFirst && c <= kEscapeLast) {
            out.append(char(c - kEscapeBase));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            append_utf8(out, QChar::surrogateToUcs4(c, name.at(i + 1).unicode()));
            ++i;
        } else {
            append_utf8(out, c); // a lone surrogate never comes from fs_decode
        }
    }
    return out;
}

QUrl fs_local_file_url(const QString& path)
{
    const QByteArray bytes = fs_encode(path);
    if (bytes == path.toUtf8())
        return QUrl::fromLocalFile(path);
    // Bytes that are not UTF-8 stay percent-encoded in the URL; the rest is
    // spelled as QUrl::fromLocalFile spells it.
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/!$&'()*+,;=:@"), QUrl::StrictMode);
}

QString fs_path_of_local_url(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    if (!url.host().isEmpty()) // a share's name: as Qt spells it
        return url.toLocalFile();
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return fs_decode(bytes.constData(), std::size_t(bytes.size()));
}

QString utf8_text_keeping_bom(const char* bytes, qsizetype n)
{
    qsizetype boms = 0;
    while (n - 3 * boms >= 3 && std::memcmp(bytes + 3 * boms, "\xEF\xBB\xBF", 3) == 0)
        ++boms;
    if (boms == 0)
        return QString::fromUtf8(bytes, n);
    return QString(boms, QChar(char16_t(0xFEFF))) + QString::fromUtf8(bytes + 3 * boms, n - 3 * boms);
}

} // namespace brindle

#include "file_extract/fm_text_reader.h"

#include "platform/disk_fault_seam.h"
#include "platform/fs_name_codec.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace fm_text_reader_detail {

const QString kUnreadable = QStringLiteral("(无法读取内容)");

qsizetype utf8_code_points(const char* p, size_t n)
{
    qsizetype count = 0;
    for (size_t i = 0; i < n; ++i)
        count += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return count;
}

// Decodes `bytes` from `encoding` to UTF-8, refusing any bad sequence. A
// sequence cut at the end of a prefix read (`whole` false) is not an error,
// nor is a bad byte after more than `needed` code points.
std::optional<QByteArray> decode_strict(const QByteArray& bytes, const char* encoding, bool whole, qsizetype needed)
{
    iconv_t cd = ::iconv_open("UTF-8", encoding);
    if (cd == iconv_t(-1))
        return std::nullopt;
    QByteArray out(bytes.size() * 3 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t in_left = size_t(bytes.size());
    char* dst = out.data();
    size_t out_left = size_t(out.size());
    std::optional<QByteArray> result;
    for (;;) {
        const size_t rc = ::iconv(cd, &in, &in_left, &dst, &out_left);
        const size_t written = size_t(dst - out.data());
        if (rc != size_t(-1)) {
            result = out.left(qsizetype(written));
            break;
        }
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            dst = out.data() + written;
            out_left = size_t(out.size()) - written;
            continue;
        }
        const bool enough = utf8_code_points(out.constData(), written) > needed;
        if ((errno == EINVAL && !whole) || enough)
            result = out.left(qsizetype(written));
        break;
    }
    ::iconv_close(cd);
    return result;
}

QString universal_newlines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace fm_text_reader_detail

const QStringList& fm_text_extensions()
{
    static const QStringList ext = {QStringLiteral(".txt"),  QStringLiteral(".md"),  QStringLiteral(".csv"),
                                    QStringLiteral(".json"), QStringLiteral(".log"), QStringLiteral(".py"),
                                    QStringLiteral(".html"), QStringLiteral(".htm"), QStringLiteral(".xml"),
                                    QStringLiteral(".ini"),  QStringLiteral(".cfg"), QStringLiteral(".yaml"),
                                    QStringLiteral(".yml")};
    return ext;
}

bool fm_is_text_path(const QString& path)
{
    const QString lower = path.toLower();
    for (const QString& ext : fm_text_extensions())
        if (lower.endsWith(ext))
            return true;
    return false;
}

QString _fm_read_text(const QString& path, qsizetype max_chars)
{
    using namespace fm_text_reader_detail;
    if (max_chars < 0 || disk_fault(DiskOp::ReadOpen, path))
        return kUnreadable;
    const int fd = ::open(fs_encode(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return kUnreadable;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kUnreadable;
    }
    // Four bytes per code point cover every encoding tried; one more byte
    // tells a prefix from the whole file.
    const qsizetype cap = (max_chars + 1) * 4 + 4;
    QByteArray bytes(cap + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return kUnreadable;
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    const bool whole = got <= cap;
    bytes.truncate(std::min(got, cap));
    for (const char* encoding : {"UTF-8", "GBK", "GB18030", "ISO-8859-1"}) {
        const std::optional<QByteArray> utf8 = decode_strict(bytes, encoding, whole, max_chars);
        if (!utf8)
            continue;
        const QString text = universal_newlines(QString::fromUtf8(*utf8));
        qsizetype units = 0;
        qsizetype points = 0;
        while (units < text.size() && points < max_chars) {
            units += text[units].isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
            ++points;
        }
        if (units < text.size())
            return text.left(units) + QStringLiteral("\n…(内容过长已截断)");
        return text;
    }
    return kUnreadable;
}

} // namespace brindle

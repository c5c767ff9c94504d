#include "xlsx/xlsx_zip_archive.h"

#include "xlsx/xlsx_error.h"

#include <QFile>
#include <QFileInfo>
#include <unzip.h>

namespace brindle {
namespace {

QString archive_damaged(const QString& name)
{
    return QStringLiteral("Excel 文件已损坏，无法读取其中的 %1").arg(name);
}

QString too_large()
{
    return QStringLiteral("Excel 文件解压后过大（可能已损坏或是恶意文件），已拒绝读取");
}

// Closes the entry opened last; a CRC mismatch shows up here.
class OpenEntry {
public:
    explicit OpenEntry(unzFile zip) : zip_(zip) { }
    ~OpenEntry()
    {
        if (zip_)
            ::unzCloseCurrentFile(zip_);
    }
    int close()
    {
        const int rc = ::unzCloseCurrentFile(zip_);
        zip_ = nullptr;
        return rc;
    }

private:
    unzFile zip_;
};

} // namespace

XlsxZipArchive::XlsxZipArchive(const QString& path, const XlsxLimits& limits) : limits_(limits)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw XlsxError(QStringLiteral("文件不存在：%1").arg(path));
    if (info.isDir())
        throw XlsxError(QStringLiteral("不是文件：%1").arg(path));
    if (!info.isReadable())
        throw XlsxError(QStringLiteral("没有权限读取文件：%1").arg(path));
    zip_ = ::unzOpen64(QFile::encodeName(path).constData());
    if (!zip_)
        throw XlsxError(QStringLiteral("不是有效的 Excel(.xlsx) 文件，或文件已损坏：%1").arg(path));
}

XlsxZipArchive::~XlsxZipArchive()
{
    if (zip_)
        ::unzClose(static_cast<unzFile>(zip_));
}

std::optional<QByteArray> XlsxZipArchive::read(const QString& name)
{
    auto* zip = static_cast<unzFile>(zip_);
    const QByteArray key = name.toUtf8();
    // Part names are case-insensitive in the container format.
    if (::unzLocateFile(zip, key.constData(), 2) != UNZ_OK)
        return std::nullopt;
    unz_file_info64 info{};
    if (::unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw XlsxError(archive_damaged(name));
    if (info.flag & 1)
        throw XlsxError(QStringLiteral("Excel 文件已加密，无法读取"));
    if (static_cast<std::int64_t>(info.uncompressed_size) > limits_.max_part_bytes
        || total_read_ + static_cast<std::int64_t>(info.uncompressed_size) > limits_.max_total_bytes)
        throw XlsxError(too_large());
    if (::unzOpenCurrentFile(zip) != UNZ_OK)
        throw XlsxError(archive_damaged(name));
    OpenEntry entry(zip);

    QByteArray out;
    out.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(info.uncompressed_size, 64U * 1024 * 1024)));
    char buffer[64 * 1024];
    for (;;) {
        const int n = ::unzReadCurrentFile(zip, buffer, sizeof buffer);
        if (n < 0)
            throw XlsxError(archive_damaged(name));
        if (n == 0)
            break;
        // The directory's size may lie: count what really comes out.
        if (out.size() + n > limits_.max_part_bytes || total_read_ + out.size() + n > limits_.max_total_bytes)
            throw XlsxError(too_large());
        out.append(buffer, n);
    }
    if (entry.close() != UNZ_OK)
        throw XlsxError(archive_damaged(name));
    total_read_ += out.size();
    return out;
}

} // namespace brindle

#include "Calendar/filesearch/preview_read.h"

#include "Calendar/search_support/size_time_text.h"
#include "platform/byte_paths.h"
#include "platform/os_error_text.h"

#include <QSet>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

namespace preview_read_detail {

const QSet<QString>& image_extensions()
{
    static const QSet<QString> set = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".ico", ".webp"};
    return set;
}

const QSet<QString>& video_extensions()
{
    static const QSet<QString> set = {".mp4", ".mkv",  ".avi", ".mov", ".wmv",  ".mpg", ".mpeg",
                                      ".flv", ".webm", ".m4v", ".ts",  ".rmvb", ".3gp"};
    return set;
}

const QSet<QString>& text_extensions()
{
    static const QSet<QString> set = {
        ".bat",   ".c",    ".cc",           ".cfg",  ".cjs",       ".cmd",  ".conf",       ".cpp",  ".cs",  ".csproj",
        ".css",   ".csv",  ".editorconfig", ".env",  ".gitignore", ".go",   ".h",          ".hpp",  ".htm", ".html",
        ".ini",   ".java", ".js",           ".json", ".json5",     ".jsx",  ".kt",         ".less", ".log", ".lua",
        ".m",     ".md",   ".mjs",          ".perl", ".php",       ".pl",   ".properties", ".ps1",  ".py",  ".pyw",
        ".r",     ".rb",   ".reg",          ".rs",   ".rst",       ".sass", ".scss",       ".sh",   ".sln", ".sql",
        ".swift", ".toml", ".ts",           ".tsv",  ".tsx",       ".txt",  ".vbs",        ".vue",  ".xml", ".yaml",
        ".yml"};
    return set;
}

constexpr int kTextHead = 2000;

std::optional<std::pair<qint64, double>> size_and_mtime(const QString& p)
{
    struct stat st { };
    if (!stat_path(p, &st))
        return std::nullopt;
    return std::make_pair(qint64(st.st_size), double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
}

// The last name of a path as the index spells it.
QString last_name(const QString& p)
{
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// An image file decoded from its bytes; null when it cannot be read or is
// no picture.
QImage read_image(const QString& p)
{
    QByteArray bytes;
    if (!read_path_head(p, std::numeric_limits<int>::max(), &bytes))
        return {};
    return QImage::fromData(bytes);
}

QString folder_summary(const QString& p)
{
    const int fd = open_path(p, O_RDONLY | O_DIRECTORY);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        const int e = errno;
        if (fd >= 0)
            ::close(fd);
        return QStringLiteral("无法读取: ") + os_error_text(e);
    }
    int entries = 0;
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            ++entries;
    ::closedir(dir);
    const auto meta = size_and_mtime(p);
    if (!meta)
        return QStringLiteral("无法读取: ") + os_error_text(errno);
    return QStringLiteral("文件夹\n") + p + QStringLiteral("\n条目数: %1\n修改时间: ").arg(entries)
        + _format_mtime(meta->second);
}

QString text_head(const QString& p)
{
    // Enough bytes for the head even when every character takes four.
    QByteArray bytes;
    if (!read_path_head(p, qint64(kTextHead) * 4 + 8, &bytes))
        return QStringLiteral("无法预览: ") + os_error_text(errno);
    QString text = QStringDecoder(QStringDecoder::Utf8)(bytes);
    text.remove(QChar::ReplacementCharacter); // undecodable bytes are dropped
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const auto meta = size_and_mtime(p);
    if (!meta)
        return QStringLiteral("无法预览: ") + os_error_text(errno);
    return QStringLiteral("文件: ") + last_name(p) + QStringLiteral("\n大小: ")
        + _format_size(std::int64_t(meta->first)) + QStringLiteral("\n修改: ") + _format_mtime(meta->second)
        + QStringLiteral("\n\n预览:\n") + text.left(kTextHead);
}

QString info_text(const QString& p, const QString& kind)
{
    QString text = QStringLiteral("文件: ") + last_name(p) + QStringLiteral("\n类型: ") + kind + QLatin1Char('\n');
    if (const auto meta = size_and_mtime(p))
        text += QStringLiteral("大小: ") + _format_size(std::int64_t(meta->first)) + QStringLiteral("\n修改: ")
            + _format_mtime(meta->second);
    return text;
}

} // namespace preview_read_detail

using namespace preview_read_detail;

QString _preview_extension(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    int lead = 0;
    while (lead < name.size() && name[lead] == QLatin1Char('.'))
        ++lead;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < lead ? QString() : name.mid(dot).toLower();
}

PreviewKind _preview_kind_of(const QString& path)
{
    const QString ext = _preview_extension(path);
    if (image_extensions().contains(ext))
        return PreviewKind::Image;
    if (video_extensions().contains(ext)) // before text: ".ts" is both
        return PreviewKind::Video;
    if (!text_extensions().contains(ext))
        return PreviewKind::Other;
    return PreviewKind::Text;
}

PreviewRead read_preview(const QString& path, const QSize& room)
{
    using Show = PreviewRead::Show;
    PreviewRead read;
    if (path_is_dir(path)) {
        read.text = folder_summary(path);
        return read;
    }
    switch (_preview_kind_of(path)) {
    case PreviewKind::Image:
        read.show = Show::Picture;
        read.picture = read_image(path);
        if (!read.picture.isNull())
            read.picture = read.picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        read.text = info_text(path, QStringLiteral("非文本文件"));
        break;
    case PreviewKind::Video:
        read.show = Show::Video;
        read.icon = shell_icon_facts(path);
        read.text = info_text(path, QStringLiteral("视频文件"));
        break;
    case PreviewKind::Other:
        read.show = Show::IconOrInfo;
        read.icon = shell_icon_facts(path);
        read.text = info_text(path, QStringLiteral("非文本文件"));
        break;
    case PreviewKind::Text:
        read.text = text_head(path);
        break;
    }
    return read;
}

} // namespace brindle

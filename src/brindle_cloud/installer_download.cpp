#include "brindle_cloud/installer_download.h"

#include "Calendar/core/json_values.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/installer_store.h"
#include "brindle_cloud/json_values.h"
#include "brindle_cloud/sha256_stream.h"
#include "brindle_cloud/update_address.h"
#include "brindle_cloud/version_text.h"
#include "net_ssl/net_failure_text.h"
#include "net_ssl/net_ssl.h"
#include "net_ssl/opener.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle::cloud {
namespace {

constexpr std::size_t kInstallerReadBytes = 262144;
constexpr qint64 kDefaultInstallerCap = qint64(1) << 30;

// A text the way the error messages have always quoted a value: between
// single quotes, or double quotes when it holds only single ones.
QString quoted_for_message(const QString& text)
{
    const QChar quote = text.contains(u'\'') && !text.contains(u'"') ? u'"' : u'\'';
    QString out = quote;
    for (const QChar c : text) {
        if (c == u'\\' || c == quote)
            out += u'\\', out += c;
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + quote;
}

[[noreturn]] void refuse_value(const QString& message)
{
    throw std::invalid_argument(message.toStdString());
}

[[noreturn]] void fail_download(const QString& message)
{
    throw UpdateDownloadError(message.toStdString());
}

QByteArray installer_native_path(const QString& path)
{
    return QFile::encodeName(path);
}

// The ".part" file: private from the start, never followed through a link.
// Failures are told by their cause in the user's words.
class InstallerPartFile {
public:
    explicit InstallerPartFile(QString path) : path_(std::move(path)) { }
    ~InstallerPartFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    InstallerPartFile(const InstallerPartFile&) = delete;
    InstallerPartFile& operator=(const InstallerPartFile&) = delete;

    bool open(QString* error)
    {
        fd_ = ::open(installer_native_path(path_).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                     0600);
        created_ = fd_ >= 0;
        if (fd_ < 0 || ::fchmod(fd_, 0600) != 0) {
            *error = os_error_text(errno);
            return false;
        }
        return true;
    }
    bool is_open() const { return fd_ >= 0; }

    // A transfer that broke off leaves nothing behind: the bytes of a
    // download that did not finish are of no use to the next one.
    void remove_unfinished()
    {
        close();
        if (created_)
            ::unlink(installer_native_path(path_).constData());
        created_ = false;
    }

    bool write(const char* data, std::size_t size, QString* error)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                *error = os_error_text(n < 0 ? errno : ENOSPC);
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }

    // Flushes to disk and closes; the error text when that fails.
    std::optional<QString> sync_and_close()
    {
        std::optional<QString> error;
        if (fd_ >= 0 && ::fsync(fd_) != 0)
            error = os_error_text(errno);
        close();
        return error;
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    QString path_;
    int fd_ = -1;
    bool created_ = false;
};

void set_aside_rejected(const QString& tmp)
{
    // Replaces an older rejected download of the same version.
    std::rename(installer_native_path(tmp).constData(), installer_native_path(tmp + QLatin1String(".bad")).constData());
}

QString size_mismatch_text(qint64 received, const Json& size)
{
    return QStringLiteral("更新包大小不符：%1 != %2").arg(received).arg(json_display_text(size));
}

QString cap_text(qint64 cap)
{
    return QStringLiteral("更新包超过 %1 字节的上限，已停止下载").arg(cap);
}

} // namespace

qint64 update_download_cap()
{
    bool ok = false;
    const qint64 configured = qEnvironmentVariable("BRINDLECAL_UPDATE_MAX_BYTES").trimmed().toLongLong(&ok);
    return ok && configured > 0 ? configured : kDefaultInstallerCap;
}

QString download_update(const QString& url, const QString& version, const Json& size, const QString& sha256,
                        const QString& dest_dir, const UpdateDownloadLimits& limits)
{
    if (!is_web_address(url))
        refuse_value(QStringLiteral("更新地址非法：%1").arg(quoted_for_message(url)));
    if (!version.isEmpty() && !is_plain_version_text(version))
        refuse_value(QStringLiteral("更新版本号非法：%1").arg(quoted_for_message(version)));
    const QByteArray want = sha256.trimmed().toLower().toLatin1();
    if (want.isEmpty())
        refuse_value(QStringLiteral("服务器未提供更新包的 SHA-256 校验值，拒绝下载"));

    const QString dir = dest_dir.isEmpty() ? auto_update_dir() : dest_dir;
    if (!QDir().mkpath(dir))
        fail_download(QStringLiteral("无法创建更新目录：%1").arg(dir));
    const QString final_path =
        QDir(dir).filePath(installer_file_name(version.isEmpty() ? QStringLiteral("new") : version));
    const QString tmp = final_path + QLatin1String(".part");

    // A usable published size bounds the transfer; without one, the cap does.
    const std::optional<long long> published = json_to_int(size);
    const bool sized = published && *published > 0;
    const qint64 limit = sized ? *published : update_download_cap();

    enum class Stop { none, too_large, declared_too_large, write_failed };
    Stop stop = Stop::none;
    qint64 total = 0;
    qint64 declared = 0;
    QString write_error;
    InstallerPartFile part(tmp);
    Sha256Stream hash;

    HttpRequest request;
    request.url = url.toStdString();
    request.headers = {
        {"User-Agent", QStringLiteral("KorvaneCalendar/%1").arg(QLatin1String(APP_VERSION)).toStdString()},
        {"Cache-Control", "no-cache"}};
    request.timeout = limits.timeout_seconds;
    request.decode_content = false; // the digest covers the bytes as served

    const Opener::HeadCheck on_head = [&](const HttpResponse& head) {
        if (!part.open(&write_error)) {
            stop = Stop::write_failed;
            return false;
        }
        bool ok = false;
        const qint64 length = QString::fromStdString(head.header("Content-Length").value_or("")).toLongLong(&ok);
        if (ok && length > limit) {
            declared = length;
            stop = Stop::declared_too_large;
            return false;
        }
        return true;
    };
    const Opener::ChunkSink sink = [&](const char* data, std::size_t n) {
        if (total + static_cast<qint64>(n) > limit) {
            total += static_cast<qint64>(n);
            stop = Stop::too_large;
            return false;
        }
        if (!part.write(data, n, &write_error)) {
            stop = Stop::write_failed;
            return false;
        }
        try { // nothing may be thrown through the transfer library
            hash.update(data, n);
        } catch (const std::exception&) {
            write_error = QStringLiteral("无法计算校验值");
            stop = Stop::write_failed;
            return false;
        }
        total += static_cast<qint64>(n);
        return true;
    };

    try {
        opener().open_stream(request, sink, kInstallerReadBytes, on_head);
    } catch (const NetError& error) {
        part.close();
        switch (stop) {
        case Stop::too_large:
        case Stop::declared_too_large:
            set_aside_rejected(tmp);
            if (!sized)
                refuse_value(cap_text(limit));
            refuse_value(size_mismatch_text(stop == Stop::too_large ? total : declared, size));
        case Stop::write_failed:
            part.remove_unfinished();
            fail_download(QStringLiteral("写入更新包失败：%1").arg(write_error));
        case Stop::none:
            break;
        }
        part.remove_unfinished();
        fail_download(QString::fromStdString(net_failure_text(error)));
    }
    if (const auto error = part.sync_and_close()) {
        part.remove_unfinished();
        fail_download(QStringLiteral("写入更新包失败：%1").arg(*error));
    }

    if (!published)
        refuse_value(QStringLiteral("更新包大小无法识别：%1").arg(json_display_text(size)));
    if (sized && *published != total) {
        set_aside_rejected(tmp);
        refuse_value(size_mismatch_text(total, size));
    }
    const QByteArray got = hash.hex_digest();
    if (got != want) {
        set_aside_rejected(tmp);
        refuse_value(QStringLiteral("更新包校验失败：sha256 %1 != %2")
                         .arg(QString::fromLatin1(got.left(16)), QString::fromLatin1(want.left(16))));
    }
    if (::chmod(installer_native_path(tmp).constData(), 0700) != 0
        || std::rename(installer_native_path(tmp).constData(), installer_native_path(final_path).constData()) != 0)
        fail_download(QStringLiteral("无法保存更新包：%1").arg(os_error_text(errno)));
    return final_path;
}

} // namespace brindle::cloud

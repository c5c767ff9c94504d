#include "Calendar/app/media_source_file.h"

#include "platform/byte_paths.h"
#include "platform/fs_name_codec.h"
#include "platform/os_error_text.h"

#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brindle {

MediaSourceFile open_media_source_file(const QUrl& url)
{
    MediaSourceFile opened;
    // Not blocking: a pipe named like a sound file would hold the media thread.
    const int fd = open_path(fs_path_of_local_url(url), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        opened.failure = os_error_text(errno);
        return opened;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        opened.failure = S_ISDIR(st.st_mode) ? os_error_text(EISDIR)
            : st.st_mode != 0                ? QStringLiteral("不是普通文件")
                                             : os_error_text(err);
        return opened;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        opened.failure = os_error_text(EIO);
        return opened;
    }
    opened.file = std::move(file);
    return opened;
}

} // namespace brindle

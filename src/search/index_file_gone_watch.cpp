#include "search/index_file_gone_watch.h"

#include <QFile>
#include <QFileInfo>
#include <sys/inotify.h>
#include <unistd.h>

namespace brindle {

IndexFileGoneWatch::IndexFileGoneWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { }

IndexFileGoneWatch::~IndexFileGoneWatch()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void IndexFileGoneWatch::watch(const QString& file)
{
    clear();
    if (fd_ < 0)
        return;
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    wd_ = inotify_add_watch(fd_, folder.constData(),
                            IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
}

void IndexFileGoneWatch::clear()
{
    if (wd_ >= 0)
        inotify_rm_watch(fd_, wd_);
    wd_ = -1;
    drain();
}

void IndexFileGoneWatch::drain()
{
    if (fd_ < 0)
        return;
    alignas(inotify_event) char buf[4096];
    while (::read(fd_, buf, sizeof buf) > 0) { }
}

} // namespace brindle

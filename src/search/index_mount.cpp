#include "search/index_mount.h"

#include <QFile>
#include <sys/statvfs.h>

namespace brindle {

bool folder_on_read_only_mount(const QString& folder)
{
    struct statvfs st { };
    return ::statvfs(QFile::encodeName(folder).constData(), &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

} // namespace brindle

#include "search/trash_folders.h"

#include "Calendar/search_support/path_policy.h"
#include "platform/freedesktop_trash.h"

#include <QStringView>

#include <unistd.h>

namespace brindle {

namespace trash_folders_detail {

bool at_or_under(const QString& path, const QString& folder)
{
    return path.startsWith(folder)
        && (path.size() == folder.size() || path.at(folder.size()) == QLatin1Char('/') || folder.endsWith('/'));
}

} // namespace trash_folders_detail

using namespace trash_folders_detail;

TrashFolders::TrashFolders()
{
    const PathPolicy& policy = PathPolicy::current();
    active_ = !policy.is_windows();
    if (!active_)
        return;
    home_ = policy.normalise(home_trash_dir());
    own_name_ = QStringLiteral(".Trash-%1").arg(::getuid());
}

bool TrashFolders::holds(const QString& path) const
{
    if (!active_)
        return false;
    if (!home_.isEmpty() && at_or_under(path, home_))
        return true;
    if (!path.contains(QLatin1String("/.Trash")))
        return false;
    for (const QStringView part : QStringView(path).split(QLatin1Char('/')))
        if (part == QLatin1String(".Trash") || part == own_name_)
            return true;
    return false;
}

} // namespace brindle

#include "Calendar/filesearch/rename_on_disk.h"

#include "Calendar/filesearch/result_actions.h"
#include "platform/byte_paths.h"
#include "platform/no_replace_rename.h"

namespace brindle {

namespace rename_on_disk_detail {

// The folder part and the last name of a path as the index spells it;
// plain text, so that a name holding undecodable bytes keeps them.
std::pair<QString, QString> split_last(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QString joined(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return name;
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

} // namespace rename_on_disk_detail

using namespace rename_on_disk_detail;

RenameOnDisk rename_on_disk(const QString& old_path, const QString& new_name)
{
    using Outcome = RenameOnDisk::Outcome;
    const auto [folder, old_name] = split_last(old_path);
    if (!path_exists(old_path))
        return {Outcome::Gone, {}, {}};
    if (new_name == old_name)
        return {Outcome::Same, {}, {}};
    if (_rename_name_refused(new_name))
        return {Outcome::Refused, {}, {}};
    const QString new_path = joined(folder, new_name);
    if (path_exists(new_path))
        return {Outcome::Clash, {}, {}};
    const NoReplaceRename done = rename_no_replace(old_path, new_path);
    if (done.outcome == NoReplaceRename::Outcome::TargetExists)
        return {Outcome::Clash, {}, {}};
    if (done.outcome != NoReplaceRename::Outcome::Renamed)
        return {Outcome::Failed, {}, done.error};
    return {Outcome::Renamed, new_path, {}};
}

} // namespace brindle

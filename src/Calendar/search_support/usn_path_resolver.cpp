#include "Calendar/search_support/usn_path_resolver.h"

#include "Calendar/search_support/mft_record_reader.h"
#include "Calendar/search_support/path_policy.h"

#include <QSet>
#include <vector>

namespace brindle {

namespace usn_path_resolver_detail {

constexpr std::uint64_t kResolverRefMask = 0xFFFFFFFFFFFFULL;

QString volume_root(const QString& dl)
{
    return PathPolicy::current().is_windows() ? dl + QLatin1Char('\\') : dl;
}

} // namespace usn_path_resolver_detail

std::optional<QString> _usn_resolve_dir(VolumeDevice& h, std::uint64_t ref, const QString& dl, UsnDirCache& cache)
{
    using namespace usn_path_resolver_detail;
    // Walk up iteratively until the root or a stored folder, then build down.
    std::vector<std::pair<std::uint64_t, QString>> chain; // nearest first
    QSet<std::uint64_t> seen;
    QString base;
    std::uint64_t cur = ref;
    while (true) {
        if ((cur & kResolverRefMask) <= 5) {
            base = volume_root(dl);
            break;
        }
        if (auto it = cache.constFind(cur); it != cache.cend()) {
            base = it.value();
            break;
        }
        if (seen.contains(cur) || int(chain.size()) >= USN_MAX_DEPTH)
            return std::nullopt;
        seen.insert(cur);
        const FileNameMeta meta = _mft_record_meta(h, cur);
        if (meta.empty() || !meta.parent_ref)
            return std::nullopt;
        chain.emplace_back(cur, *meta.name);
        cur = *meta.parent_ref;
    }
    const PathPolicy& policy = PathPolicy::current();
    QString full = base;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        full = policy.join_dir_name(full, it->second);
        if (cache.size() < USN_DIR_CACHE_CAP)
            cache.insert(it->first, full);
    }
    return full;
}

std::optional<QString> _usn_resolve_path(VolumeDevice& h, std::uint64_t /*file_ref*/, std::uint64_t parent_ref,
                                         const QString& name, const QString& dl, UsnDirCache& cache)
{
    const auto dir = _usn_resolve_dir(h, parent_ref, dl, cache);
    if (!dir)
        return std::nullopt;
    return PathPolicy::current().join_dir_name(*dir, name);
}

} // namespace brindle

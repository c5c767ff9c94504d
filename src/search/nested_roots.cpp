#include "search/nested_roots.h"

#include "Calendar/search_support/path_policy.h"
#include "search/index_paths.h"

#include <algorithm>

namespace brindle {

NestedRoots::NestedRoots(const QStringList& roots) : roots_(roots)
{
    for (const QString& root : roots) {
        keys_.append(index_root_key(root));
        partitions_.append(index_partition(keys_.back()));
    }
}

bool NestedRoots::holds(int index, const QString& key, const QString& partition) const
{
    return key != keys_[index] && partitions_[index] == partition
        && PathPolicy::current().path_under_nc(key, keys_[index]);
}

std::vector<int> NestedRoots::holding(const QString& path) const
{
    const QString key = index_root_key(path);
    const QString partition = index_partition(key);
    std::vector<int> found;
    for (int i = 0; i < keys_.size(); ++i)
        if (holds(i, key, partition))
            found.push_back(i);
    if (found.empty()) {
        const int self = int(keys_.indexOf(key));
        if (self >= 0)
            found.push_back(self);
    }
    // An outer root's key is a prefix of an inner one's: shorter first.
    std::stable_sort(found.begin(), found.end(), [this](int a, int b) { return keys_[a].size() < keys_[b].size(); });
    return found;
}

QStringList NestedRoots::inside(int index) const
{
    std::vector<int> nested;
    for (int i = 0; i < keys_.size(); ++i)
        if (holds(index, keys_[i], partitions_[i]))
            nested.push_back(i);
    QStringList out;
    for (int i : nested) {
        bool within_another = false;
        for (int j : nested)
            within_another = within_another || (j != i && holds(j, keys_[i], partitions_[i]));
        if (!within_another && !out.contains(roots_[i]))
            out.append(roots_[i]);
    }
    return out;
}

} // namespace brindle

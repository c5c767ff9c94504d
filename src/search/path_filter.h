#pragma once
// The one rule of what belongs to the index below a search root, shared by
// the build, the verification and the live changes: excluded folders (the
// user's and the program's own) and re-included folders inside them; the
// trash folders (trash_folders.h) never, whatever the lists say. Immutable;
// predicates take paths already in comparison form (index_root_key).
#include "search/trash_folders.h"

#include <QStringList>

namespace brindle {

class PathFilter {
public:
    PathFilter() = default;
    PathFilter(const QStringList& excluded, const QStringList& includes);

    // a at or below b.
    static bool _within(const QString& a, const QString& b);
    bool is_excluded(const QString& p) const;
    bool under_include(const QString& p) const;
    bool ancestor_of_include(const QString& p) const;
    // The folder is in scope: its own files belong to the index.
    bool searchable(const QString& p) const;
    // A walk must enter the folder: in scope, or on the way to a re-included one.
    bool descend(const QString& p) const;

    const QStringList& excluded() const { return excluded_; }
    const QStringList& includes() const { return includes_; }

private:
    QStringList excluded_;
    QStringList includes_;
    TrashFolders trash_;
};

} // namespace brindle

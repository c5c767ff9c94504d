#pragma once
// Search roots inside one another. Each root's rows hold everything below
// it on its own file system (its walk stays there), so a folder that is a
// root inside another is held by both; a query over both lists such rows
// under the innermost root alone, and every writer of a path writes it
// into each root that holds it. Immutable; paths in any spelling. The file
// systems mounted inside the roots are read when it is made: asking which
// roots hold a path reads no mount table, since the change monitor asks
// for every change it writes.
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <vector>

namespace brindle {

class NestedRoots {
public:
    // Root indexes; a path is mostly held by one root, and then asking
    // allocates nothing.
    using Holding = QVarLengthArray<int, 4>;

    // With the mount points the system has now (mount_points()).
    explicit NestedRoots(const QStringList& roots);
    NestedRoots(const QStringList& roots, const QStringList& mount_points);
    // The mount points that decide which roots hold a path: those where
    // another file system starts (FileSystemEnds); none on Windows, where a
    // path's drive or share is the start of the path.
    static QStringList mount_points();

    // The indexes of the roots whose rows hold `path`, outer ones first, so
    // the last is the one it is listed under: the roots it lies strictly
    // inside on their file system; none such, a root that is the path itself.
    Holding holding(const QString& path) const;
    // The roots that lie strictly inside root `index` on its file system,
    // the outermost of them only: what lies in them is listed under them.
    QStringList inside(int index) const;

private:
    // Root `index` holds `key` when the path lies strictly inside it and no
    // file system is mounted between the two.
    bool holds(int index, const QString& key) const;

    QStringList roots_;
    QStringList keys_;
    // The root indexes by the length of their keys, shortest first: an
    // outer root's key is a prefix of an inner one's.
    std::vector<int> outer_first_;
    // The mount points that lie strictly inside a root, as keys.
    QStringList inner_mounts_;
};

} // namespace brindle

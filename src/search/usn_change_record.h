#pragma once
// One change the monitor reports: "add", "remove" or "rescan" of one path.
#include <QMetaType>
#include <QString>
#include <optional>
#include <vector>

namespace brindle {

struct UsnChangeRecord {
    // What writing the record did to the index, told by the monitor once
    // the write went through: the list decides from it alone whether its
    // rows and count change.
    enum class IndexEdit {
        unknown,         // not told: every decision is taken as uncertain
        none,            // nothing changed (no such row to remove, same values)
        inserted,        // a new row, at `rowid` in folder `dir_id`
        updated,         // the row kept its place; only size or time changed
        removed,         // one row went
        subtree_removed, // a folder went with whatever lay under it
    };

    QString kind;
    QString full;
    std::optional<QString> old_full; // never filled; kept for the six positions
    bool is_dir = false;
    qint64 size = 0;
    double mtime = 0.0;
    IndexEdit edit = IndexEdit::unknown;
    qint64 rowid = 0;
    qint64 dir_id = 0;
    qint64 stamp = 0; // the ticket of its commit (FileIndexStore::change_commit_begins); 0 when not told

    bool operator==(const UsnChangeRecord&) const = default;
};

using UsnChangeBatch = std::vector<UsnChangeRecord>;

} // namespace brindle

Q_DECLARE_METATYPE(brindle::UsnChangeBatch)

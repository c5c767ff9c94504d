#pragma once
// The two optional passes of a run over the files recorded in fm_scan.db.
// The rename pass gives each file its folder's name, its position in the
// folder (zero-padded to the width of the folder's file count) and its old
// extension, in place, never replacing a file; its row follows in one
// transaction. The copy pass copies every recorded file flatly into one
// target folder, giving a taken name the next free "stem (n)ext" and never
// leaving half a file. Both read their rows one at a time (the rename pass
// from a read snapshot taken before its first update) and ask `stop`
// between files; a pass that ends early commits the row updates done, so
// the database matches the disk. A failure outside single files throws
// std::runtime_error whose text says how many files were done first.
#include <QString>

#include <functional>

namespace brindle {

struct FmPassResult {
    qint64 done = 0;      // files renamed or copied
    bool stopped = false; // `stop` ended the pass early
};

FmPassResult _fm_rename_db_at(const QString& db_path, const std::function<bool()>& stop = {});
FmPassResult _fm_copy_db_at(const QString& db_path, const QString& dst, const std::function<bool()>& stop = {});

} // namespace brindle

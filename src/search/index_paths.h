#pragma once
// Where a search root's records live: its key (the comparison form stored
// in roots.root), its partition (the drive: "C:" or a mount point; "root"
// without one) and the partition's database file in the index folder.
#include <QString>

namespace brindle {

// Lexical normalisation then case folding, by the current path policy.
QString index_root_key(const QString& root);
// The normalised path with its letter case, or the input with unified
// separators when it is not absolute.
QString index_normal_path(const QString& path);
QString index_partition(const QString& root);
// file_index_dir() + "fs_" + the partition spelled for a file name + ".db",
// one file per partition: letters and digits as they are, separators as
// "_"; a partition holding any other character spells that as "-" and its
// UTF-8 bytes in hex.
QString index_db_path(const QString& partition);

} // namespace brindle

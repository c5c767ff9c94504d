#pragma once
// The scratch database fm_scan.db of one run of the page's execute button:
// the schema, its preparation and the streaming scan of a source folder by
// one of the four scan modes. Rows go in by batches of 2000, each batch its
// own transaction, so other connections see whole batches and a cancelled
// or capped scan leaves a complete table. The walk runs on its caller's
// thread with its own connection, whose batches a writer thread commits
// while the walk fills the next (fm_scan_batch_writer.h); the callbacks are
// called on the caller's thread. Nothing of the walk is held in memory but
// three batches, the folder stack and the set of real folder paths taken.
// Folders are listed in name order (dir_listing.h), links followed for the
// kind test, and a folder met again through a link is neither recorded nor
// entered again, so link loops end.
#include <QString>
#include <QStringList>

#include <functional>

namespace brindle {

constexpr qint64 FM_MAX_ENTRIES = 3000000;
constexpr int FM_SCAN_BATCH = 2000;

// "单层级文件夹", "各层级文件夹", "单层级文件夹内文件", "各层级文件夹内文件".
const QStringList& fm_scan_modes();

// Deletes the database with its "-wal" and "-shm" files (failures ignored)
// and creates the empty table and index. Throws SqliteError.
void _fm_prepare_db(const QString& db_path);

// Prepares `db_path` and records what `mode` asks for below `src`; returns
// the rows written. `on_progress` gets the running count after each
// committed batch (never 0), at the next handoff or at the end;
// `is_cancelled` is asked after each batch is handed over and once at the
// end, and a batch handed over is committed. Throws only when the database cannot be prepared or
// opened. An unknown mode or a missing source records nothing.
qint64 _fm_build_index_db(const QString& db_path, const QString& src, const QString& mode,
                          const std::function<void(qint64)>& on_progress = {},
                          const std::function<bool()>& is_cancelled = {}, qint64 max_entries = FM_MAX_ENTRIES);

} // namespace brindle

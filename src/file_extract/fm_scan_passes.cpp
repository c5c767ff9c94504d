#include "file_extract/fm_scan_passes.h"

#include "Calendar/core/sqlite_connection.h"
#include "file_extract/fm_name_parts.h"
#include "file_extract/fm_paths.h"
#include "platform/exclusive_copy.h"
#include "platform/folder_ops.h"
#include "platform/no_replace_rename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace brindle {

namespace fm_scan_passes_detail {

struct FileRow {
    qint64 id = 0;
    QString path;
    QString name;
};

bool same_file(const QString& a, const QString& b)
{
    if (fm_clean_abs(a) == fm_clean_abs(b))
        return true;
    struct stat sa { };
    struct stat sb { };
    return ::stat(fs_encode(a).constData(), &sa) == 0 && ::stat(fs_encode(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

[[noreturn]] void fail_after(const char* what, qint64 done, const std::exception& e)
{
    throw std::runtime_error(QStringLiteral("%1中断（此前已完成 %2 个文件）：%3")
                                 .arg(QString::fromUtf8(what))
                                 .arg(done)
                                 .arg(QString::fromUtf8(e.what()))
                                 .toStdString());
}

class RenamePass {
public:
    RenamePass(SqliteConnection& writer, const std::function<bool()>& stop) : writer_(writer), stop_(stop) { }

    qint64 done() const { return done_; }
    bool stopped() const { return stopped_; }

    void process_group(const QString& dir, const std::vector<FileRow>& items)
    {
        const QString folder_name = (dir == QLatin1String("/") ? QString() : dir.mid(dir.lastIndexOf(u'/') + 1));
        const int width = int(QString::number(items.size()).size());
        for (std::size_t j = 0; j < items.size() && !stopped_; ++j) {
            if (stop_ && stop_()) {
                stopped_ = true;
                return;
            }
            const FileRow& row = items[j];
            const QString new_name =
                folder_name + QStringLiteral("%1").arg(j + 1, width, 10, QLatin1Char('0')) + fm_split_ext(row.name).ext;
            const QString new_path = fm_join(dir, new_name);
            if (fm_clean_abs(row.path) == fm_clean_abs(new_path))
                continue;
            if (rename_no_replace(row.path, new_path).outcome != NoReplaceRename::Outcome::Renamed)
                continue;
            try {
                writer_.execute(QStringLiteral("UPDATE entries SET path=?, name=? WHERE id=?"),
                                {new_path, new_name, row.id});
                ++done_;
            } catch (const std::exception&) {
                // The row keeps the old name, so the file does too.
                rename_no_replace(new_path, row.path);
            }
        }
    }

private:
    SqliteConnection& writer_;
    const std::function<bool()>& stop_;
    qint64 done_ = 0;
    bool stopped_ = false;
};

} // namespace fm_scan_passes_detail

FmPassResult _fm_rename_db_at(const QString& db_path, const std::function<bool()>& stop)
{
    using namespace fm_scan_passes_detail;
    if (!QFileInfo::exists(db_path))
        return {};
    auto reader = SqliteConnection::open(db_path);
    auto writer = SqliteConnection::open(db_path);
    RenamePass pass(*writer, stop);
    auto commit_done = [&writer] {
        if (writer->in_transaction())
            writer->commit();
    };
    try {
        writer->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
        // The read transaction pins the rows as they were before the first update.
        reader->execute(QStringLiteral("BEGIN"));
        SqliteQuery q = reader->query(QStringLiteral("SELECT id, path, name FROM entries WHERE is_file=1 "
                                                     "ORDER BY rtrim(path, replace(path, '/', '')), path"));
        QString cur_dir;
        std::vector<FileRow> items;
        while (!pass.stopped() && q.next()) {
            FileRow row{q.integer(0), q.text(1), q.text(2)};
            const QString d = fm_parent(row.path);
            if (!items.empty() && d != cur_dir) {
                pass.process_group(cur_dir, items);
                items.clear();
            }
            cur_dir = d;
            items.push_back(std::move(row));
        }
        if (!items.empty() && !pass.stopped())
            pass.process_group(cur_dir, items);
    } catch (const std::exception& e) {
        commit_done();
        fail_after("重命名", pass.done(), e);
    }
    commit_done();
    return {pass.done(), pass.stopped()};
}

FmPassResult _fm_copy_db_at(const QString& db_path, const QString& dst, const std::function<bool()>& stop)
{
    using namespace fm_scan_passes_detail;
    if (!QFileInfo::exists(db_path) || !make_dirs(dst))
        return {};
    auto db = SqliteConnection::open(db_path);
    FmPassResult result;
    // Numbers already found taken per name: many rows share a name.
    QHash<QString, qint64> next_number;
    try {
        SqliteQuery q = db->query(QStringLiteral("SELECT path, name FROM entries WHERE is_file=1 ORDER BY id"));
        while (!result.stopped && q.next()) {
            const QString path = q.text(0);
            const QString name = q.text(1);
            const QString target = fm_join(dst, name);
            if (same_file(path, target))
                continue;
            for (qint64 n = next_number.value(name, 0);; ++n) {
                const QString to = n == 0 ? target : fm_join(dst, fm_numbered_name(name, n));
                const ExclusiveCopy copy = copy_file_exclusive(path, to, stop);
                if (copy.outcome == ExclusiveCopy::Outcome::TargetExists)
                    continue;
                next_number.insert(name, n);
                if (copy.outcome == ExclusiveCopy::Outcome::Copied)
                    ++result.done;
                else if (copy.outcome == ExclusiveCopy::Outcome::Stopped)
                    result.stopped = true;
                break;
            }
            if (!result.stopped && stop && stop())
                result.stopped = true;
        }
    } catch (const std::exception& e) {
        fail_after("复制", result.done, e);
    }
    return result;
}

} // namespace brindle

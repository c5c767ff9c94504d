// A long run of the file-search page over large roots that another program
// keeps changing (bench/index_soak.sh makes the disks and the churn). The
// page builds its index once, then for BENCH_SOAK_SECONDS: every few seconds
// the churn is paused, the page searches one name tag and its rows and count
// are compared with `find -xdev` on each root; every minute the window is
// taken as activated again (its verification pass). Any "正被占用" line, a
// "database is locked" in crash.log or a build after the first fails the
// run. At the end the index of every root is compared with `find` entry by
// entry. Every BENCH_SOAK_EDIT_EVERY seconds (default 10) a row of the last
// search is renamed or deleted from the page, also through a whole 重建索引
// started halfway; the longest stretch the GUI thread did not turn its event
// loop (a 5 ms timer's longest gap, the bench's own `find` left out) and the
// longest edit call are reported. Environment: BENCH_SOAK_ROOTS (roots, ':' between them),
// BENCH_SOAK_CHURN (the churn's command line, run through /bin/sh),
// BENCH_SOAK_SECONDS (default 1800), BENCH_SOAK_EVERY (seconds between
// searches, default 5), BENCH_SOAK_TAGS (name tags "x0000y"..., default 997).
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_settings.h"
#include "Calendar/search_support/path_policy.h"
#include "search/file_index_store.h"
#include "search/file_index_types.h"
#include "support/keyed_single_shots.h"

#include "event_loop_waits.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QAbstractButton>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

using namespace brindle;
using brindle::bench::idle_for;
using brindle::bench::wait_until;

namespace {

// Full paths `find -xdev` lists under `root` (the root itself left out),
// whose own names hold `tag` when one is given.
QSet<QString> find_paths(const QString& root, const QString& tag = {})
{
    QStringList args{root, QStringLiteral("-xdev"), QStringLiteral("-mindepth"), QStringLiteral("1")};
    if (!tag.isEmpty())
        args << QStringLiteral("-name") << QStringLiteral("*%1*").arg(tag);
    args << QStringLiteral("-print");
    QProcess p;
    p.start(QStringLiteral("find"), args);
    p.waitForFinished(-1);
    QSet<QString> out;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            out.insert(QString::fromUtf8(line));
    return out;
}

QSet<QString> stored_paths(FileIndexStore& store, const QString& root)
{
    QSet<QString> out;
    IndexConn c = store.read_conn(root);
    SqliteQuery q = c->query(QStringLiteral("SELECT d.path, f.name FROM files f JOIN dirs d ON f.dir=d.id "
                                            "JOIN roots r ON r.id=f.root_id WHERE r.root=?"),
                             {FileIndexStore::_key(root)});
    while (q.next())
        out.insert(PathPolicy::current().join_dir_name(q.text(0), q.text(1)));
    return out;
}

// A few entries of a difference, for the log.
QString sample(const QSet<QString>& paths)
{
    QStringList some(paths.cbegin(), paths.cend());
    some.sort();
    return some.mid(0, 3).join(QStringLiteral(", "));
}

FileSearchHost soak_host(test::KeyedSingleShots& deferred, const QString& data)
{
    FileSearchHost host;
    host.defer = deferred.as_defer();
    host.page_shown = [] { return true; };
    host.window_shown = [] { return true; };
    host.search_initialized = [] { return true; };
    host.settings_file = data + QStringLiteral("/file_search_settings.json");
    return host;
}

QString crash_log_text(const QString& data)
{
    QFile f(data + QStringLiteral("/crash.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The longest gap between two turns of the GUI thread's event loop, by a
// 5 ms timer.
class LoopStretch {
public:
    LoopStretch()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { turned(); });
        since_.start();
        timer_.start();
    }
    // The bench's own blocking work (`find`) is left out.
    void left_out(const std::function<void()>& work)
    {
        work();
        since_.restart();
    }
    double longest() const { return longest_; }
    // What the soak does now, named in the report of a long stretch. A
    // step of the soak's own that just ended without a turn of the loop (a
    // call into the page) is told under its own name.
    void set_phase(const char* phase)
    {
        turned();
        phase_ = phase;
    }
    int over_50() const { return over_50_; }

private:
    void turned()
    {
        const double gap = since_.nsecsElapsed() / 1e6;
        since_.restart();
        longest_ = std::max(longest_, gap);
        if (gap > 50) {
            ++over_50_;
            std::printf("event-loop stretch of %.0f ms, %s\n", gap, phase_);
        }
    }

    QTimer timer_;
    QElapsedTimer since_;
    double longest_ = 0;
    int over_50_ = 0;
    const char* phase_ = "idle";
};

struct SoakFigures {
    int edits = 0;
    double worst_edit_ms = 0; // the longest rename or delete call on the GUI thread
    int searches = 0;
    int mismatches = 0;
    int busy_lines = 0;
    int later_builds = 0;
    double worst_settle_s = 0;
};

class Soak {
public:
    Soak(QStringList roots, QString data) : roots_(std::move(roots)), data_(std::move(data)) { }

    int run();

private:
    bool settled() const;
    bool search(const QString& keyword, int wait_ms);
    void compare_tag(const QString& tag);
    void note_line();
    void pause_churn(bool pause);
    // Renames or deletes (every other call) a row the last search listed.
    void edit_from_page();
    int final_check();

    QStringList roots_;
    QString data_;
    test::KeyedSingleShots deferred_;
    std::unique_ptr<FileSearchFeature> feature_;
    std::unique_ptr<QWidget> page_;
    QProcess churn_;
    std::optional<qint64> first_build_seq_; // once the first build has settled
    SoakFigures figures_;
    std::unique_ptr<LoopStretch> stretch_;
};

bool Soak::settled() const
{
    const QString line = feature_->widgets().search_status_label->text();
    const FileSearchFeature::Snapshot s = feature_->snapshot();
    return (line.startsWith(QStringLiteral("搜索完成")) || line.startsWith(QStringLiteral("已实时更新索引")))
        && !feature_->_filter_in_flight() && s.pending_build.isEmpty() && s.pending_usn == 0;
}

bool Soak::search(const QString& keyword, int wait_ms)
{
    feature_->widgets().search_edit->setText(keyword);
    feature_->widgets().search_timer->stop();
    feature_->start_file_search();
    QElapsedTimer t;
    t.start();
    const bool ok = wait_until([this] { return settled(); }, wait_ms);
    figures_.worst_settle_s = std::max(figures_.worst_settle_s, t.nsecsElapsed() / 1e9);
    note_line();
    return ok;
}

void Soak::note_line()
{
    const QString line = feature_->widgets().search_status_label->text();
    if (line.contains(QStringLiteral("正被占用"))) {
        ++figures_.busy_lines;
        std::printf("busy: %s\n", qPrintable(line));
    }
    if (first_build_seq_ && feature_->snapshot().build_seq != *first_build_seq_) {
        ++figures_.later_builds;
        first_build_seq_ = feature_->snapshot().build_seq;
        std::printf("a build after the first: %s\n", qPrintable(line));
    }
}

void Soak::pause_churn(bool pause)
{
    if (churn_.processId() > 0)
        ::kill(pid_t(churn_.processId()), pause ? SIGSTOP : SIGCONT);
}

void Soak::edit_from_page()
{
    ResultTable* table = feature_->widgets().file_result_table;
    ResultActions* actions = feature_->widgets().result_actions;
    int row = -1;
    for (int r = 0; r < table->rowCount() && row < 0; ++r)
        if (QTableWidgetItem* it = table->item(r, 0); it && QFileInfo(it->data(Qt::UserRole).toString()).isFile())
            row = r;
    if (row < 0 || !actions)
        return;
    QElapsedTimer t;
    t.start();
    stretch_->set_phase(figures_.edits % 2 == 0 ? "in a rename" : "in a delete");
    if (figures_.edits % 2 == 0) {
        // The name keeps its tag: the next search of it lists the new name.
        table->item(row, 0)->setText(table->item(row, 0)->text() + QStringLiteral("_r"));
    } else {
        actions->set_prepare_trash([] { return QString(); });
        actions->set_trash_one([](const QString& path) { return QFile::remove(path) ? 0 : EACCES; });
        set_dialog_answer_hook(
            [](QDialog& dialog) { static_cast<QMessageBox&>(dialog).button(QMessageBox::Yes)->click(); });
        table->clearSelection();
        table->setCurrentCell(row, 1);
        table->selectRow(row);
        actions->_delete_selected();
        set_dialog_answer_hook({});
    }
    stretch_->set_phase("after an edit");
    ++figures_.edits;
    figures_.worst_edit_ms = std::max(figures_.worst_edit_ms, t.nsecsElapsed() / 1e6);
}

void Soak::compare_tag(const QString& tag)
{
    stretch_->set_phase("in a search");
    ++figures_.searches;
    if (!search(tag, 120000)) {
        ++figures_.mismatches;
        std::printf("search %s did not settle: %s\n", qPrintable(tag),
                    qPrintable(feature_->widgets().search_status_label->text()));
        return;
    }
    QSet<QString> on_disk;
    stretch_->left_out([&] {
        for (const QString& root : roots_)
            on_disk.unite(find_paths(root, tag));
    });
    QSet<QString> shown;
    const ResultTable* table = feature_->widgets().file_result_table;
    for (int r = 0; r < table->rowCount(); ++r)
        shown.insert(table->item(r, 0)->data(Qt::UserRole).toString());
    const qint64 total = feature_->snapshot().search_total;
    if (shown != on_disk || total != on_disk.size()) {
        ++figures_.mismatches;
        std::printf("search %s: %lld counted, %lld shown, find %lld; missing: %s; extra: %s; line: %s\n",
                    qPrintable(tag), static_cast<long long>(total), static_cast<long long>(shown.size()),
                    static_cast<long long>(on_disk.size()), qPrintable(sample(on_disk - shown)),
                    qPrintable(sample(shown - on_disk)), qPrintable(feature_->widgets().search_status_label->text()));
    }
}

int Soak::run()
{
    SearchSettings settings;
    settings.root_dirs = roots_;
    settings.max_display_rows = FILTER_SCAN_CAP;
    _save_search_settings(data_ + QStringLiteral("/file_search_settings.json"), settings);
    feature_ = std::make_unique<FileSearchFeature>(soak_host(deferred_, data_));
    page_.reset(feature_->_create_file_search_page());
    page_->resize(1200, 800);
    page_->show();

    QElapsedTimer clock;
    clock.start();
    if (!search(QString(), 4 * 3600 * 1000)
        || !wait_until([this] { return feature_->snapshot().usn_monitors_watching > 0; }, 3600 * 1000)) {
        std::printf("the first build did not settle: %s\n",
                    qPrintable(feature_->widgets().search_status_label->text()));
        return 1;
    }
    first_build_seq_ = feature_->snapshot().build_seq;
    std::printf("built: %lld entries over %lld roots in %.0f s\n",
                static_cast<long long>(feature_->snapshot().search_total), static_cast<long long>(roots_.size()),
                clock.nsecsElapsed() / 1e9);

    const int seconds =
        qEnvironmentVariableIsSet("BENCH_SOAK_SECONDS") ? qEnvironmentVariableIntValue("BENCH_SOAK_SECONDS") : 1800;
    const int every_ms =
        1000 * (qEnvironmentVariableIsSet("BENCH_SOAK_EVERY") ? qEnvironmentVariableIntValue("BENCH_SOAK_EVERY") : 5);
    const int tags =
        qEnvironmentVariableIsSet("BENCH_SOAK_TAGS") ? qEnvironmentVariableIntValue("BENCH_SOAK_TAGS") : 997;
    churn_.setProcessChannelMode(QProcess::ForwardedChannels);
    churn_.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), qEnvironmentVariable("BENCH_SOAK_CHURN")});
    churn_.waitForStarted();
    const int edit_every_ms = 1000
        * (qEnvironmentVariableIsSet("BENCH_SOAK_EDIT_EVERY") ? qEnvironmentVariableIntValue("BENCH_SOAK_EDIT_EVERY")
                                                              : 10);
    stretch_ = std::make_unique<LoopStretch>();
    clock.restart();
    qint64 last_activation_ms = 0;
    qint64 last_edit_ms = 0;
    bool rebuilt = false;
    while (clock.elapsed() < qint64(seconds) * 1000) {
        if (!rebuilt && clock.elapsed() > qint64(seconds) * 500) {
            rebuilt = true;
            std::printf("%4.0f s: 重建索引 from the page\n", clock.nsecsElapsed() / 1e9);
            stretch_->set_phase("starting the rebuild");
            feature_->start_file_search(true);
            stretch_->set_phase("in the rebuild");
            // Through the whole rebuild, an edit every few seconds. The
            // rebuild is over once every root is whole again: the status
            // line then tells the last edit, not the search.
            const auto rebuild_done = [this] {
                const FileSearchFeature::Snapshot s = feature_->snapshot();
                return !s.index_reset_pending && s.pending_build.isEmpty()
                    && std::all_of(roots_.cbegin(), roots_.cend(),
                                   [this](const QString& r) { return feature_->file_index()->is_ready(r); });
            };
            while (!wait_until(rebuild_done, edit_every_ms) && clock.elapsed() < qint64(seconds) * 1000)
                edit_from_page();
            first_build_seq_ = feature_->snapshot().build_seq;
            std::printf("%4.0f s: rebuilt; longest loop stretch so far %.0f ms\n", clock.nsecsElapsed() / 1e9,
                        stretch_->longest());
        }
        idle_for(every_ms);
        note_line();
        if (clock.elapsed() - last_edit_ms > edit_every_ms) {
            last_edit_ms = clock.elapsed();
            edit_from_page();
        }
        if (clock.elapsed() - last_activation_ms > 60000) {
            last_activation_ms = clock.elapsed();
            feature_->_fs_verify_on_activate();
        }
        pause_churn(true);
        // What the churn did last reaches the index within a second.
        idle_for(1500);
        compare_tag(QStringLiteral("x%1y").arg(QRandomGenerator::global()->bounded(tags), 4, 10, QLatin1Char('0')));
        pause_churn(false);
        if (figures_.searches % 20 == 0)
            std::printf("%4.0f s: %d searches, %d unequal to find, %d busy lines, %d later builds, slowest %.1f s\n",
                        clock.nsecsElapsed() / 1e9, figures_.searches, figures_.mismatches, figures_.busy_lines,
                        figures_.later_builds, figures_.worst_settle_s);
    }
    churn_.terminate();
    churn_.waitForFinished(10000);
    idle_for(3000);
    return final_check();
}

int Soak::final_check()
{
    std::printf("page edits: %d, longest on the GUI thread %.1f ms; longest event-loop stretch %.0f ms, %d over "
                "50 ms\n",
                figures_.edits, figures_.worst_edit_ms, stretch_ ? stretch_->longest() : 0.0,
                stretch_ ? stretch_->over_50() : 0);
    const int locked = int(crash_log_text(data_).count(QStringLiteral("database is locked")));
    std::printf("soak: %d searches, %d unequal to find, %d busy lines, %d later builds, %d 'database is locked' in "
                "crash.log, slowest search %.1f s\n",
                figures_.searches, figures_.mismatches, figures_.busy_lines, figures_.later_builds, locked,
                figures_.worst_settle_s);
    page_.reset();
    feature_.reset();
    int unequal_roots = 0;
    FileIndexStore store;
    for (const QString& root : roots_) {
        const QSet<QString> on_disk = find_paths(root);
        const QSet<QString> stored = stored_paths(store, root);
        std::printf("root %s: %lld on disk, %lld stored, %lld missing (%s), %lld extra (%s)\n", qPrintable(root),
                    static_cast<long long>(on_disk.size()), static_cast<long long>(stored.size()),
                    static_cast<long long>((on_disk - stored).size()), qPrintable(sample(on_disk - stored)),
                    static_cast<long long>((stored - on_disk).size()), qPrintable(sample(stored - on_disk)));
        unequal_roots += on_disk != stored;
    }
    const bool held = figures_.mismatches == 0 && figures_.busy_lines == 0 && figures_.later_builds == 0 && locked == 0
        && unequal_roots == 0;
    std::printf("%s\n", held ? "soak held" : "soak FAILED");
    return held ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const QStringList roots = qEnvironmentVariable("BENCH_SOAK_ROOTS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (roots.isEmpty() || !qEnvironmentVariableIsSet("BENCH_SOAK_CHURN")) {
        std::fprintf(stderr, "set BENCH_SOAK_ROOTS and BENCH_SOAK_CHURN (bench/index_soak.sh does)\n");
        return 2;
    }
    QTemporaryDir tmp;
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_data_dir_override(data);
    return Soak(roots, data).run();
}

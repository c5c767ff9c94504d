// A long run of the file-search page over large roots that another program
// keeps changing (bench/index_soak.sh makes the disks and the churn). The
// page builds its index once, then for BENCH_SOAK_SECONDS: every few seconds
// the churn is paused, the page searches one name tag and its rows and count
// are compared with `find -xdev` on each root; every minute the window is
// taken as activated again (its verification pass). Any "正被占用" line, a
// "database is locked" in crash.log or a build after the first fails the
// run. At the end the index of every root is compared with `find` entry by
// entry. While the churn runs, a new file is made now and then and timed
// until the index holds it (the lag); the run also gives the change
// monitors' CPU, the process's bytes written a minute and the churn's own
// rate, and fails when the lag passes 2 s, the monitors 30 % of a core or the
// writes 100 MB a minute. Once the churn ends and the process has gone
// quiet and one verification has gone through, it gives the page's idle CPU
// and wake-ups over BENCH_SOAK_IDLE_SECONDS (default 30; past 60 the spell
// holds the periodic verification). Every
// BENCH_SOAK_EDIT_EVERY seconds (default 10) a row of the last search is
// renamed or deleted from the page, also through a whole 重建索引 started
// halfway; the longest stretch the GUI thread did not turn its event loop (a
// 5 ms timer's longest gap, the bench's own `find` left out) and the longest
// edit call are reported, and a stretch over 50 ms fails the run. Environment:
// BENCH_SOAK_ROOTS (roots, ':' between them), BENCH_SOAK_CHURN (the churn's
// command line, run through /bin/sh), BENCH_SOAK_DATA (the folder for the
// index, default a temporary one: on a file system of its own the run also
// gives the bytes its disk was sent a minute, and judges those, since the
// process's write_bytes can count more than a disk is sent; process_tasks.h),
// BENCH_SOAK_SECONDS (default 1800),
// BENCH_SOAK_EVERY (seconds between searches, default 5), BENCH_SOAK_TAGS
// (name tags "x0000y"..., default 997).
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_settings.h"
#include "Calendar/search_support/path_policy.h"
#include "search/file_index_store.h"
#include "search/file_index_types.h"
#include "search/index_verify_thread.h"
#include "support/keyed_single_shots.h"

#include "event_loop_waits.h"
#include "process_tasks.h"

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
#include <chrono>
#include <future>
#include <memory>
#include <optional>

using namespace brindle;
using brindle::bench::device_of;
using brindle::bench::device_written_bytes;
using brindle::bench::idle_for;
using brindle::bench::stat_cpu_ns;
using brindle::bench::task_cpu_ns;
using brindle::bench::task_wake_ups;
using brindle::bench::task_write_bytes;
using brindle::bench::thread_cpu_ms;
using brindle::bench::threads_sum;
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

// The change monitors' threads: Qt names a thread after its class,
// namespace and all, cut to 15 characters.
const QByteArray kMonitorThreads("brindle::FsUsnM");
// The verification's thread: the shown page starts a pass every minute.
const QByteArray kVerifyThreads("brindle::IndexV");

qint64 monitors_cpu_ns()
{
    return threads_sum(task_cpu_ns, kMonitorThreads);
}

// Threads that ended meanwhile (a verification pass's) included.
qint64 process_cpu_ns()
{
    return stat_cpu_ns(QStringLiteral("/proc/self"));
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
        cpu_since_ = thread_cpu_ms();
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
    // Ends the watch (its timer would count among the idle spell's wake-ups).
    void stop()
    {
        turned();
        timer_.stop();
    }

private:
    void turned()
    {
        const double gap = since_.nsecsElapsed() / 1e6;
        const double cpu = thread_cpu_ms();
        since_.restart();
        longest_ = std::max(longest_, gap);
        if (gap > 50) {
            ++over_50_;
            // The rest of the stretch the thread waited: for a CPU, or on a lock.
            std::printf("event-loop stretch of %.0f ms (%.0f ms of it on a CPU), %s\n", gap, cpu - cpu_since_, phase_);
        }
        cpu_since_ = cpu;
    }

    QTimer timer_;
    QElapsedTimer since_;
    double cpu_since_ = thread_cpu_ms();
    double longest_ = 0;
    int over_50_ = 0;
    const char* phase_ = "idle";
};

struct SoakFigures {
    int edits = 0;
    int edits_refused = 0;    // a box other than the delete's question: the churn moved the file first, say
    double worst_edit_ms = 0; // the longest rename or delete call on the GUI thread
    int searches = 0;
    int mismatches = 0;
    int busy_lines = 0;
    int later_builds = 0;
    double worst_settle_s = 0;
    int lag_probes = 0;
    int lags_over = 0; // probes the index took more than 2 s to hold
    double worst_lag_s = 0;
    double worst_probe_query_ms = 0; // the bench's own query of the store, on the GUI thread
    bool load_held = false;          // lag, CPU and bytes within their bounds
};

// CPU and bytes over the spells the churn runs.
struct ChurnLoad {
    qint64 monitors_ns = 0;
    qint64 process_ns = 0;
    qint64 written = 0;
    qint64 sent = 0;        // to the index's own disk, when it has one
    qint64 loaded_ns = 0;   // the spells with the settling after each
    qint64 churning_ns = 0; // the spells alone
};

constexpr double kLagBoundS = 2.0;
// How long after an unequal search it is made again.
constexpr int kRecheckMs = 5000;
constexpr double kMonitorCoreShare = 30.0;
constexpr double kWrittenMbAMinute = 100.0;

class Soak {
public:
    Soak(QStringList roots, QString data) : roots_(std::move(roots)), data_(std::move(data)) { }

    int run();

private:
    bool settled() const;
    bool search(const QString& keyword, int wait_ms);
    void compare_tag(const QString& tag);
    // What differs between the search of `tag` and `find`; nothing when equal.
    std::optional<QString> unequal_to_find(const QString& tag);
    void probe_lag();
    void churn_spells(int seconds, int every_ms, int tags);
    void report_load();
    // What the index's own disk has been sent so far (0 when it has none),
    // its file system written out first on a thread of its own while the
    // page's event loop goes on.
    qint64 index_disk_sent() const;
    void wait_quiet();
    void verify_once();
    void report_idle();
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
    ChurnLoad load_;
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

// A new file in one of the roots' folders, made while the churn runs, timed
// until a query of the store finds it.
void Soak::probe_lag()
{
    const QString root = roots_.at(QRandomGenerator::global()->bounded(int(roots_.size())));
    const QString name = QStringLiteral("lag_probe_%1.dat").arg(figures_.lag_probes++);
    const QString folder =
        QStringLiteral("%1/d%2").arg(root).arg(QRandomGenerator::global()->bounded(2000), 5, 10, QLatin1Char('0'));
    QFile f(folder + QLatin1Char('/') + name);
    QElapsedTimer t;
    t.start();
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.close();
    FileIndexStore& store = *feature_->file_index();
    // The probe queries the store on the GUI thread, which the page never
    // does: its queries are left out of the loop's stretches and told apart.
    const auto finds_it = [&] {
        bool found = false;
        QElapsedTimer q;
        q.start();
        stretch_->left_out([&] { found = store.iter_filter(root, {name}).next().has_value(); });
        figures_.worst_probe_query_ms = std::max(figures_.worst_probe_query_ms, q.nsecsElapsed() / 1e6);
        return found;
    };
    bool found = false;
    while (!(found = finds_it()) && t.elapsed() < 30000)
        idle_for(10);
    const double lag_s = found ? t.nsecsElapsed() / 1e9 : 1e9;
    figures_.worst_lag_s = std::max(figures_.worst_lag_s, lag_s);
    if (lag_s > kLagBoundS) {
        ++figures_.lags_over;
        std::printf("lag: %s reached the index after %.2f s\n", qPrintable(name), lag_s);
    }
}

void Soak::edit_from_page()
{
    ResultTable* table = feature_->widgets().file_result_table;
    ResultActions* actions = feature_->widgets().result_actions;
    int row = -1;
    // The soak's own pick of a file, which a user makes by eye.
    stretch_->left_out([&] {
        for (int r = 0; r < table->rowCount() && row < 0; ++r)
            if (QTableWidgetItem* it = table->item(r, 0); it && QFileInfo(it->data(Qt::UserRole).toString()).isFile())
                row = r;
    });
    if (row < 0 || !actions)
        return;
    QElapsedTimer t;
    t.start();
    stretch_->set_phase(figures_.edits % 2 == 0 ? "in a rename" : "in a delete");
    // The churn may have moved or removed the file, or taken the new name,
    // a moment before: the page then says so in a box, which is closed and
    // counted. The delete's question is answered yes.
    set_dialog_answer_hook([this](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (QAbstractButton* yes = box ? box->button(QMessageBox::Yes) : nullptr) {
            yes->click();
            return;
        }
        ++figures_.edits_refused;
        dialog.reject();
    });
    if (figures_.edits % 2 == 0) {
        // The name keeps its tag: the next search of it lists the new name.
        table->item(row, 0)->setText(table->item(row, 0)->text() + QStringLiteral("_r%1").arg(figures_.edits));
    } else {
        actions->set_prepare_trash([] { return QString(); });
        actions->set_trash_one([](const QString& path) { return QFile::remove(path) ? 0 : EACCES; });
        table->clearSelection();
        table->setCurrentCell(row, 1);
        table->selectRow(row);
        actions->_delete_selected();
    }
    const double call_ms = t.nsecsElapsed() / 1e6;
    // The rename or move to the trash runs off the GUI thread; a box it
    // shows comes when it is done.
    const bool done = wait_until([actions] { return actions->file_ops_idle(); }, 60000);
    set_dialog_answer_hook({});
    stretch_->set_phase("after an edit");
    ++figures_.edits;
    if (!done)
        std::printf("an edit from the page did not end within a minute\n");
    figures_.worst_edit_ms = std::max(figures_.worst_edit_ms, call_ms);
}

void Soak::compare_tag(const QString& tag)
{
    stretch_->set_phase("in a search");
    ++figures_.searches;
    const std::optional<QString> unequal = unequal_to_find(tag);
    if (!unequal)
        return;
    ++figures_.mismatches;
    // Searched again after a pause: a late change then shows as equal, a
    // lost one stays.
    idle_for(kRecheckMs);
    const std::optional<QString> still = unequal_to_find(tag);
    std::printf("search %s: %s; %.0f s later %s\n", qPrintable(tag), qPrintable(*unequal), kRecheckMs / 1000.0,
                still ? qPrintable(QStringLiteral("still unequal: ") + *still) : "equal");
}

std::optional<QString> Soak::unequal_to_find(const QString& tag)
{
    if (!search(tag, 120000))
        return QStringLiteral("did not settle: ") + feature_->widgets().search_status_label->text();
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
    if (shown == on_disk && total == on_disk.size())
        return std::nullopt;
    return QStringLiteral("%1 counted, %2 shown, find %3; missing: %4; extra: %5; line: %6")
        .arg(total)
        .arg(shown.size())
        .arg(on_disk.size())
        .arg(sample(on_disk - shown), sample(shown - on_disk), feature_->widgets().search_status_label->text());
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
    stretch_ = std::make_unique<LoopStretch>();
    churn_spells(seconds, every_ms, tags);
    stretch_->stop();
    churn_.terminate();
    churn_.waitForFinished(10000);
    report_load();
    wait_quiet();
    verify_once();
    report_idle();
    return final_check();
}

// Churn for `seconds`: in each spell a lag probe, then the churn paused
// and one tag searched and compared, with a page edit every so often and a
// whole rebuild halfway. The load is taken over the spells the churn runs,
// each with the settling second and a half after it.
void Soak::churn_spells(int seconds, int every_ms, int tags)
{
    const int edit_every_ms = 1000
        * (qEnvironmentVariableIsSet("BENCH_SOAK_EDIT_EVERY") ? qEnvironmentVariableIntValue("BENCH_SOAK_EDIT_EVERY")
                                                              : 10);
    QElapsedTimer clock;
    clock.start();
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
        QElapsedTimer spell;
        spell.start();
        const qint64 monitors0 = monitors_cpu_ns(), process0 = process_cpu_ns();
        const qint64 written0 = task_write_bytes(QStringLiteral("/proc/self"));
        const qint64 sent0 = index_disk_sent();
        idle_for(every_ms / 2);
        probe_lag();
        idle_for(every_ms / 2);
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
        load_.churning_ns += spell.nsecsElapsed();
        // What the churn did last reaches the index within a second.
        idle_for(1500);
        load_.monitors_ns += monitors_cpu_ns() - monitors0;
        load_.process_ns += process_cpu_ns() - process0;
        load_.written += task_write_bytes(QStringLiteral("/proc/self")) - written0;
        load_.sent += index_disk_sent() - sent0;
        load_.loaded_ns += spell.nsecsElapsed();
        compare_tag(QStringLiteral("x%1y").arg(QRandomGenerator::global()->bounded(tags), 4, 10, QLatin1Char('0')));
        pause_churn(false);
        if (figures_.searches % 20 == 0)
            std::printf("%4.0f s: %d searches, %d unequal to find, %d busy lines, %d later builds, slowest %.1f s\n",
                        clock.nsecsElapsed() / 1e9, figures_.searches, figures_.mismatches, figures_.busy_lines,
                        figures_.later_builds, figures_.worst_settle_s);
    }
}

void Soak::report_load()
{
    const double loaded_ns = double(std::max<qint64>(1, load_.loaded_ns));
    const double monitors = double(load_.monitors_ns) / loaded_ns * 100.0;
    const double written_mb_a_minute = double(load_.written) / 1e6 / (loaded_ns / 60e9);
    const bool own_disk = index_disk_sent() > 0;
    const double sent_mb_a_minute = double(load_.sent) / 1e6 / (loaded_ns / 60e9);
    std::printf("over %.0f s of churn (%.0f s with the settling after each spell): change monitors %.1f%% of a core "
                "(the whole process %.1f%%), %.1f MB written a minute",
                load_.churning_ns / 1e9, loaded_ns / 1e9, monitors, double(load_.process_ns) / loaded_ns * 100.0,
                written_mb_a_minute);
    if (own_disk)
        std::printf(" (its write_bytes), %.1f MB a minute sent to the index's disk", sent_mb_a_minute);
    std::printf("; lag of %d new files at most %.2f s, %d over %.0f s\n", figures_.lag_probes, figures_.worst_lag_s,
                figures_.lags_over, kLagBoundS);
    figures_.load_held = monitors <= kMonitorCoreShare
        && (own_disk ? sent_mb_a_minute : written_mb_a_minute) <= kWrittenMbAMinute && figures_.lags_over == 0;
}

qint64 Soak::index_disk_sent() const
{
    if (device_of(data_) == 0 || std::any_of(roots_.cbegin(), roots_.cend(), [this](const QString& root) {
            return device_of(root) == device_of(data_);
        }))
        return 0;
    std::future<qint64> sent = std::async(std::launch::async, [data = data_] { return device_written_bytes(data); });
    wait_until([&sent] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 600000);
    return std::max<qint64>(0, sent.get());
}

// Once the churn ends: how soon the monitors go quiet, and the whole process
// (a verification pass may still run or start a moment later): 15 seconds
// in a row each under 1 % of a core.
void Soak::wait_quiet()
{
    constexpr int kQuietSeconds = 15;
    constexpr qint64 kBusyNs = 10000000;
    QElapsedTimer quiet;
    quiet.start();
    std::optional<double> monitors_quiet_s;
    double process_quiet_s = 0;
    qint64 last_monitors = monitors_cpu_ns(), last_process = process_cpu_ns();
    for (int calm = 0; calm < kQuietSeconds && quiet.elapsed() < 900000;) {
        idle_for(1000);
        const qint64 monitors_now = monitors_cpu_ns(), process_now = process_cpu_ns();
        if (!monitors_quiet_s && monitors_now - last_monitors <= kBusyNs)
            monitors_quiet_s = quiet.nsecsElapsed() / 1e9;
        calm = process_now - last_process <= kBusyNs ? calm + 1 : 0;
        if (calm == 1)
            process_quiet_s = quiet.nsecsElapsed() / 1e9;
        last_monitors = monitors_now;
        last_process = process_now;
    }
    std::printf("after the churn ended the change monitors went quiet in %.1f s, the whole process in %.1f s\n",
                monitors_quiet_s.value_or(-1), process_quiet_s);
}

// One verification run to its end, as the page's timer starts them: the
// idle spell after it is the page at rest, not its catch-up after the churn.
void Soak::verify_once()
{
    const auto done = [this] {
        const IndexVerifyThread* worker = feature_->_get_verify_worker();
        return !worker->in_flight();
    };
    wait_until(done, 900000);
    if (feature_->_start_index_verify())
        wait_until(done, 900000);
    idle_for(1000); // its end, queued to the page
}

// What the page costs while nothing changes.
void Soak::report_idle()
{
    const int idle_seconds = qEnvironmentVariableIsSet("BENCH_SOAK_IDLE_SECONDS")
        ? qEnvironmentVariableIntValue("BENCH_SOAK_IDLE_SECONDS")
        : 30;
    const qint64 monitors0 = monitors_cpu_ns(), process0 = process_cpu_ns(), woke0 = threads_sum(task_wake_ups);
    const qint64 verify0 = threads_sum(task_cpu_ns, kVerifyThreads);
    QElapsedTimer idle;
    idle.start();
    idle_for(idle_seconds * 1000);
    const double ns = double(idle.nsecsElapsed());
    std::printf("idle for %d s: the process %.3f%% of a core (of it a verification pass %.3f%%) and %.2f wake-ups "
                "a second (every thread), the change monitors %.3f%%\n",
                idle_seconds, double(process_cpu_ns() - process0) / ns * 100.0,
                double(threads_sum(task_cpu_ns, kVerifyThreads) - verify0) / ns * 100.0,
                double(threads_sum(task_wake_ups) - woke0) / (ns / 1e9),
                double(monitors_cpu_ns() - monitors0) / ns * 100.0);
}

int Soak::final_check()
{
    std::printf("page edits: %d (%d refused by the page), longest on the GUI thread %.1f ms; longest event-loop "
                "stretch %.0f ms, %d over 50 ms; the lag probe's own longest query %.1f ms\n",
                figures_.edits, figures_.edits_refused, figures_.worst_edit_ms, stretch_ ? stretch_->longest() : 0.0,
                stretch_ ? stretch_->over_50() : 0, figures_.worst_probe_query_ms);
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
        && unequal_roots == 0 && figures_.load_held && (!stretch_ || stretch_->over_50() == 0);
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
    QTemporaryDir tmp(qEnvironmentVariableIsSet("BENCH_SOAK_DATA")
                          ? qEnvironmentVariable("BENCH_SOAK_DATA") + QStringLiteral("/soak-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/bench_index_soak-XXXXXX"));
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_data_dir_override(data);
    return Soak(roots, data).run();
}

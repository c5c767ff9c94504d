#include "Calendar/filesearch/change_reports.h"

#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_table.h"
#include "search/fs_usn_monitor_thread.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

namespace brindle::test {

bool page_quiet(const FileSearchFeature& page)
{
    const FileSearchFeature::Widgets& ui = page.widgets();
    const FileSearchFeature::Snapshot now = page.snapshot();
    return !page._filter_in_flight() && !now.pending_query_keywords && !ui.file_result_table->updates_frozen()
        && !page.build_thread() && now.pending_usn == 0
        && !(ui.fs_usn_apply_timer && ui.fs_usn_apply_timer->isActive());
}

bool page_settled(const FileSearchFeature& page)
{
    const QString line = page.widgets().search_status_label->text();
    return (line.startsWith(QStringLiteral("搜索完成")) || line.startsWith(QStringLiteral("已实时更新索引")))
        && page_quiet(page);
}

bool file_ops_done(const FileSearchFeature& page, int ms)
{
    return QTest::qWaitFor([&page] { return page.widgets().result_actions->file_ops_idle(); }, ms);
}

ChangeReports::ChangeReports(const FileSearchFeature& page) : page_(page)
{
    // The page's own connections were made first: when a report reaches this
    // receiver, the page has taken it in.
    for (const FsUsnMonitorThread* monitor : page.findChildren<FsUsnMonitorThread*>()) {
        if (!monitor->isRunning())
            continue;
        ++monitors_;
        QObject::connect(monitor, &FsUsnMonitorThread::usn_results, &receiver_, [this](const UsnChangeBatch& batch) {
            for (const UsnChangeRecord& r : batch)
                named_.insert(r.full);
        });
        QObject::connect(monitor, &FsUsnMonitorThread::usn_bulk, &receiver_, [this] { all_ = true; });
        QObject::connect(monitor, &FsUsnMonitorThread::write_failed, &receiver_, [this] { all_ = true; });
    }
}

bool ChangeReports::covers(const QStringList& paths) const
{
    if (all_)
        return true;
    for (const QString& p : paths)
        if (!named_.contains(p))
            return false;
    return true;
}

bool ChangeReports::await(const QStringList& paths, int ms)
{
    return monitors_ > 0 && QTest::qWaitFor([&] { return covers(paths) && page_quiet(page_); }, ms);
}

QString ChangeReports::heard() const
{
    QStringList named(named_.begin(), named_.end());
    named.sort();
    return QStringLiteral("%1 monitors; %2; heard: %3")
        .arg(monitors_)
        .arg(all_ ? QStringLiteral("all") : QStringLiteral("some"))
        .arg(named.join(QStringLiteral(", ")));
}

} // namespace brindle::test

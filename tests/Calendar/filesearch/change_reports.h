#pragma once
// A test that changes the disk under a search page (a rename or a delete
// from the list, a file made by hand) hears the change monitors' report of
// that change before its next step: on a busy machine the report comes
// seconds later, and its live-update line or the pass it starts would land
// in a later step, where the test looks for a query's line or rows.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace brindle {
class FileSearchFeature;
}

namespace brindle::test {

// Nothing is left to change the rows: no pass runs or waits (a waiting
// replay also keeps the list frozen), no build runs, and no report of the
// monitors waits on the page.
bool page_quiet(const FileSearchFeature& page);

// The query has ended and the page is quiet. A monitor's report heard after
// the query's end says so in its place, with its live-update line.
bool page_settled(const FileSearchFeature& page);

// Waits until the page's renames and moves to the trash, which run off the
// GUI thread, have ended and what they did is shown.
bool file_ops_done(const FileSearchFeature& page, int ms = 10000);

class ChangeReports {
public:
    // Hears the reports of the page's monitors running now: made before the
    // change, so that no report can come before it listens.
    explicit ChangeReports(const FileSearchFeature& page);
    ChangeReports(const ChangeReports&) = delete;
    ChangeReports& operator=(const ChangeReports&) = delete;

    // Waits until the monitors have reported each of `paths` (a report of a
    // bulk of changes, or of a write the index refused, covers them all) and
    // the page is quiet again.
    bool await(const QStringList& paths, int ms = 30000);

    // What the monitors have reported so far, for a failure message.
    QString heard() const;

private:
    bool covers(const QStringList& paths) const;

    const FileSearchFeature& page_;
    QObject receiver_;
    QSet<QString> named_;
    bool all_ = false;
    int monitors_ = 0;
};

} // namespace brindle::test

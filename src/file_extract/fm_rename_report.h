#pragma once
// The outcome of one rename command over the grid's rows (a fill down, a
// paste, the batch rename), gathered row by row, and the status text that
// names its failures: the first kShown of them and how many there were, so
// a row skipped because its new name exists is never passed over in
// silence. No widgets.
#include <QStringList>

namespace brindle {

class FmRenameReport {
public:
    static constexpr int kShown = 3;

    void add_done() { ++done_; }
    void add_failure(const QString& old_name, const QString& new_name, const QString& reason);
    void clear();

    int done() const { return done_; }
    int failed() const { return failed_; }
    int total() const { return done_ + failed_; }
    // "失败 2 个：a.txt → b.txt（目标已存在）；…", with "；等 N 个" past the
    // shown ones; empty without failures.
    QString failures_text() const;

private:
    int done_ = 0;
    int failed_ = 0;
    QStringList shown_;
};

} // namespace brindle

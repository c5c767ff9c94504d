#pragma once
// The thread behind the page's execute button. One worker serves one run:
// the scan into fm_scan.db, then, when chosen, the rename pass, then, when
// chosen and a target is given, the copy pass. It touches no widget; it
// reports through queued signals in this order: progress after each
// committed scan batch, stage when a pass begins, then exactly one of done
// and failed. cancel() is honoured only while scanning (phase 0). A stop
// request of the thread (the window's shutdown) also ends a scan, and ends
// a pass between files, so the thread ends within the exit wait; a copy
// under way is dropped with its temporary file. Start it with start_thread.
#include "Calendar/core/guarded_thread.h"

#include <QMetaType>

#include <atomic>

namespace brindle {

struct FmExecResult {
    qint64 total = 0;
    qint64 renamed = 0;
    qint64 copied = 0;
    bool cancelled = false;
};

class FmExecWorker : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FmExecWorker)
public:
    FmExecWorker(QString db_path, QString src, QString mode, bool rename = false, bool copy = false,
                 QString dst = QString(), QObject* parent = nullptr);

    // 0 scan, 1 rename, 2 copy.
    int phase() const { return phase_.load(); }
    // Accepted only while scanning.
    void cancel();

signals:
    void progress(qint64 count);
    void stage(const QString& text);
    void done(const brindle::FmExecResult& result);
    void failed(const QString& message);

protected:
    void work() override;

private:
    bool stop_requested() const;

    const QString db_path_;
    const QString src_;
    const QString mode_;
    const bool rename_;
    const bool copy_;
    const QString dst_;

    std::atomic<int> phase_{0};
    std::atomic<bool> cancel_{false};
};

} // namespace brindle

Q_DECLARE_METATYPE(brindle::FmExecResult)

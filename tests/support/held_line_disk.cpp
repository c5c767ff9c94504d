#include "support/held_line_disk.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/startup_log.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace brindle::test {

HeldLineDisk::HeldLineDisk()
{
    // The start-up log's marks are written by a writer of their own, outside
    // the line and with no save held: those made so far are written first,
    // so that a write held here is one of the line's.
    _flush_startup_marks();
    _set_atomic_write_fault([this, owner = std::this_thread::get_id()](AtomicWriteStep step) {
        if (step != AtomicWriteStep::create)
            return 0;
        if (std::this_thread::get_id() == owner) {
            ++on_this_thread_;
            return 0;
        }
        if (look_) {
            const QString seen = look_();
            const std::lock_guard guard(lock_);
            looks_.push_back(seen);
        }
        ++elsewhere_;
        while (held_)
            QThread::msleep(1);
        return 0;
    });
}

HeldLineDisk::~HeldLineDisk()
{
    held_ = false;
    EXPECT_TRUE(wait_for_all_queued_writes(30000));
    _set_atomic_write_fault({});
}

std::vector<QString> HeldLineDisk::looks()
{
    const std::lock_guard guard(lock_);
    return looks_;
}

QByteArray bytes_on_disk_now(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace brindle::test

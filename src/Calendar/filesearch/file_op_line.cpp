#include "Calendar/filesearch/file_op_line.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"

#include <memory>

namespace brindle {

FileOpLine::FileOpLine(QObject* parent) : QObject(parent) { }

void FileOpLine::post(Op op)
{
    waiting_.push_back(std::move(op));
    if (!running_)
        start_next();
}

void FileOpLine::start_next()
{
    if (waiting_.empty())
        return;
    auto then = std::make_shared<std::function<void()>>();
    GuardedThread* t = GuardedThread::create([op = std::move(waiting_.front()), then] { *then = op(); });
    waiting_.pop_front();
    t->setObjectName(QStringLiteral("file_op"));
    running_ = true;
    connect(t, &QThread::finished, this, [this, then] {
        // A box the result shows runs an event loop of its own: an operation
        // posted meanwhile waits until this one is handled.
        if (*then)
            (*then)();
        running_ = false;
        start_next();
        if (idle())
            emit settled();
    });
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    start_thread(t);
}

} // namespace brindle

#include "moc_file_op_line.cpp"

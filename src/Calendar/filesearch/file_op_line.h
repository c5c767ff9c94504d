#pragma once
// The page's own file operations (a rename in place, a move to the trash,
// a look at the picked items before an action) in one line off the GUI
// thread, so that a slow or busy disk holds the operation and never the
// window. Each runs on a thread of its own once the one before it has
// ended, and hands back what the GUI thread then does with its result, in
// the order they were posted. GUI thread only.
#include <QObject>

#include <deque>
#include <functional>

namespace brindle {

class FileOpLine : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileOpLine)
public:
    // Runs off the GUI thread and touches nothing of the page; what it
    // returns runs on the GUI thread after it (may be empty).
    using Op = std::function<std::function<void()>()>;

    explicit FileOpLine(QObject* parent = nullptr);

    void post(Op op);
    // Nothing runs or waits, and the last result has been handled.
    bool idle() const { return !running_ && waiting_.empty(); }

signals:
    // The line has become idle.
    void settled();

private:
    void start_next();

    bool running_ = false;
    std::deque<Op> waiting_;
};

} // namespace brindle

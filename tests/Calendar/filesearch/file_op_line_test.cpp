// The page's line of file operations: each runs off the GUI thread, one at
// a time, and what it hands back runs on the GUI thread in the order the
// operations were posted; the line says when it has become idle.
#include "Calendar/filesearch/file_op_line.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace brindle {
namespace {

TEST(FileOpLine, OperationsRunOffThisThreadOneAtATimeAndTheirResultsInOrder)
{
    FileOpLine line;
    QSignalSpy settled(&line, &FileOpLine::settled);
    std::promise<void> let_go;
    std::shared_future<void> released = let_go.get_future().share();
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> on_gui_thread{false};
    QThread* const gui = QThread::currentThread();
    QStringList handled;
    const auto op = [&](const QString& name, bool waits) {
        return [&, name, waits]() -> std::function<void()> {
            most = std::max(most.load(), ++running);
            on_gui_thread = on_gui_thread || QThread::currentThread() == gui;
            if (waits)
                released.wait_for(std::chrono::seconds(30));
            --running;
            return [&, name] { handled << name + (QThread::currentThread() == gui ? "" : " off the GUI thread"); };
        };
    };
    line.post(op(QStringLiteral("first"), true));
    line.post(op(QStringLiteral("second"), false));
    line.post(op(QStringLiteral("third"), false));
    EXPECT_FALSE(line.idle());
    QTest::qWait(50); // the first waits on its disk; the window turns
    EXPECT_TRUE(handled.isEmpty());
    let_go.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line.idle(); }, 10000));
    EXPECT_EQ(handled, QStringList({"first", "second", "third"}));
    EXPECT_EQ(most.load(), 1);
    EXPECT_FALSE(on_gui_thread.load());
    EXPECT_EQ(settled.count(), 1);
}

} // namespace
} // namespace brindle

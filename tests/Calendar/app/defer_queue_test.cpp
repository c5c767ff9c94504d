// The keyed deferral queue on an injected clock: every case drives the queue
// by hand (file, move the clock, fire the timer) and checks what ran, what is
// pending and where the timer is aimed.
#include "Calendar/app/defer_queue.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace brindle {
namespace {

struct Harness {
    double t = 1000.0; // injected monotonic seconds
    bool closing = false;
    QObject owner;
    DeferQueue q{&owner, [this] { return closing; }, [this] { return t; }};
    QStringList ran;

    std::function<void()> cb(const QString& tag)
    {
        return [this, tag] { ran << tag; };
    }
    void advance_ms(double ms) { t += ms / 1000.0; }
    QTimer* timer() { return q._ensure_defer_timer(); }
    double due_in_ms(const QString& key) { return (*q.deadline(key) - t) * 1000.0; }
};

struct Case {
    const char* name;
    std::function<void(Harness&)> run;
};

const std::vector<Case> CASES = {
    {"a second request under a key replaces the first and keeps the key's place",
     [](Harness& h) {
         h.q._defer(100, h.cb("first"), "k1");
         h.q._defer(50, h.cb("other"), "k2");
         h.q._defer(300, h.cb("second"), "k1");
         EXPECT_EQ(h.q.pending_keys(), QStringList({"k1", "k2"}));
         EXPECT_NEAR(h.due_in_ms("k1"), 300, 1e-6);
         h.advance_ms(300);
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"second", "other"}));
     }},
    {"100 ms then 500 ms under one key: the timer keeps 100, fires empty, re-aims at 400",
     [](Harness& h) {
         h.q._defer(100, h.cb("a"), "k");
         EXPECT_EQ(h.timer()->interval(), 100);
         h.q._defer(500, h.cb("b"), "k");
         EXPECT_TRUE(h.timer()->isActive());
         EXPECT_EQ(h.timer()->interval(), 100);
         h.advance_ms(100);
         h.q.fire();
         EXPECT_TRUE(h.ran.isEmpty());
         EXPECT_TRUE(h.timer()->isActive());
         EXPECT_NEAR(h.timer()->interval(), 400, 1); // truncation may take a ms off
         h.advance_ms(400);
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"b"}));
         EXPECT_TRUE(h.q.pending_keys().isEmpty());
     }},
    {"a callback that files its own key again runs once per shot",
     [](Harness& h) {
         std::function<void()> tick = [&h, &tick] {
             h.ran << "tick";
             h.q._defer(0, tick, "clock");
         };
         h.q._defer(0, tick, "clock");
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"tick"}));
         EXPECT_EQ(h.q.pending_keys(), QStringList({"clock"}));
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"tick", "tick"}));
     }},
    {"refiling a key that is due in the same pass: the collected callback still runs, the new one waits",
     [](Harness& h) {
         h.q._defer(
             0,
             [&h] {
                 h.ran << "a";
                 h.q._defer(0, h.cb("b-new"), "B");
             },
             "A");
         h.q._defer(0, h.cb("b-old"), "B");
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"a", "b-old"}));
         EXPECT_EQ(h.q.pending_keys(), QStringList({"B"}));
         h.q.fire();
         EXPECT_EQ(h.ran.last(), "b-new");
     }},
    {"delays are truncated toward zero; negative and NaN mean 0",
     [](Harness& h) {
         h.q._defer(-5, h.cb("neg"), "neg");
         h.q._defer(2.9, h.cb("frac"), "frac");
         h.q._defer(std::nan(""), h.cb("nan"), "nan");
         EXPECT_NEAR(h.due_in_ms("neg"), 0, 1e-6);
         EXPECT_NEAR(h.due_in_ms("frac"), 2, 1e-6);
         EXPECT_NEAR(h.due_in_ms("nan"), 0, 1e-6);
     }},
    {"no callback, or a closing owner: the request is ignored",
     [](Harness& h) {
         h.q._defer(0, nullptr, "none");
         EXPECT_TRUE(h.q.pending_keys().isEmpty());
         h.closing = true;
         h.q._defer(0, h.cb("x"), "late");
         EXPECT_TRUE(h.q.pending_keys().isEmpty());
     }},
    {"entries due at one shot run in pool order, not deadline order",
     [](Harness& h) {
         h.q._defer(30, h.cb("A"), "A");
         h.q._defer(10, h.cb("B"), "B");
         EXPECT_NEAR(h.timer()->interval(), 10, 1);
         h.advance_ms(30);
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"A", "B"}));
     }},
    {"an early shot runs nothing and re-aims at the remaining whole milliseconds",
     [](Harness& h) {
         h.q._defer(100, h.cb("a"), "k");
         h.advance_ms(50.5);
         h.q.fire();
         EXPECT_TRUE(h.ran.isEmpty());
         EXPECT_EQ(h.timer()->interval(), 49);
         h.advance_ms(49); // 0.5 ms left: beyond the 0.1 ms tolerance
         h.q.fire();
         EXPECT_TRUE(h.ran.isEmpty());
         EXPECT_EQ(h.timer()->interval(), 0);
         h.advance_ms(0.45); // 0.05 ms left: within the tolerance
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"a"}));
     }},
    {"a failing callback is logged under its key and the others still run",
     [](Harness& h) {
         test::TempDataDir data;
         h.q._defer(
             0, [] { throw std::runtime_error("boom"); }, "bad");
         h.q._defer(0, h.cb("good"), "good");
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"good"}));
         const QString log = QString::fromUtf8(test::read_bytes(data.file("crash.log")));
         EXPECT_TRUE(log.contains("defer:bad")) << log.toStdString();
     }},
    {"once the owner is closing, pending entries never run",
     [](Harness& h) {
         h.q._defer(0, h.cb("a"), "k");
         h.closing = true;
         h.q.fire();
         h.advance_ms(1000);
         h.q.fire();
         EXPECT_TRUE(h.ran.isEmpty());
         EXPECT_EQ(h.q.pending_keys(), QStringList({"k"}));
     }},
    {"requests without a key replace one another",
     [](Harness& h) {
         h.q._defer(0, h.cb("a"));
         h.q._defer(0, h.cb("b"));
         EXPECT_EQ(h.q.pending_keys().size(), 1);
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"b"}));
     }},
    {"a two-phase entry clicked twice builds one dialog and clears its flag afterwards",
     [](Harness& h) {
         bool open = false;
         bool open_while_running = false;
         auto run_now = [&] {
             h.ran << "dlg";
             open_while_running = open;
         };
         h.q._defer_entry(open, "task_dlg", run_now);
         h.q._defer_entry(open, "task_dlg", run_now);
         EXPECT_TRUE(open);
         EXPECT_TRUE(h.ran.isEmpty());
         h.q.fire();
         EXPECT_EQ(h.ran, QStringList({"dlg"}));
         EXPECT_TRUE(open_while_running);
         EXPECT_FALSE(open);
     }},
    {"a two-phase entry whose run fails still clears its flag",
     [](Harness& h) {
         test::TempDataDir data;
         bool open = false;
         h.q._defer_entry(open, "dlg", [] { throw std::runtime_error("build failed"); });
         h.q.fire();
         EXPECT_FALSE(open);
     }},
};

TEST(DeferQueue, Cases)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        Harness h;
        c.run(h);
    }
}

// A callback that spins its own event loop, as a modal dialog does: the
// entries due with it, the clock's next tick and a request filed from inside
// the loop all run while it spins, through the real timer, and the spinning
// entry itself runs once.
TEST(DeferQueue, AModalLoopInsideACallbackHoldsUpNoOtherEntry)
{
    for (const bool file_inside : {false, true}) {
        SCOPED_TRACE(file_inside ? "a request filed inside the loop" : "nothing filed inside the loop");
        Harness h;
        int dialog_runs = 0;
        QEventLoop* spinning = nullptr;
        QStringList expected_inside{"after", "clock"};
        if (file_inside)
            expected_inside << "late";
        auto note = [&h, &spinning, &expected_inside](const QString& tag) {
            h.ran << tag;
            if (spinning && h.ran.mid(1) == expected_inside)
                spinning->quit();
        };
        h.q._defer(
            1000, [&note] { note("clock"); }, "clock");
        h.q._defer(
            0,
            [&] {
                ++dialog_runs;
                h.ran << "dialog";
                h.advance_ms(1000); // the dialog stays open past the clock's tick
                QEventLoop loop;
                spinning = &loop;
                if (file_inside)
                    h.q._defer(
                        0, [&note] { note("late"); }, "late");
                // Only so that a stalled queue fails here instead of hanging.
                QTimer::singleShot(5000, &loop, &QEventLoop::quit);
                loop.exec();
                spinning = nullptr;
                h.ran << "dialog closed";
            },
            "dialog");
        h.q._defer(
            0, [&note] { note("after"); }, "after");
        h.q.fire();
        EXPECT_EQ(h.ran, QStringList{"dialog"} + expected_inside + QStringList{"dialog closed"});
        EXPECT_EQ(dialog_runs, 1);
        h.advance_ms(1000);
        h.q.fire();
        EXPECT_EQ(dialog_runs, 1);
        EXPECT_TRUE(h.q.pending_keys().isEmpty());
    }
}

// The real timer: a request really runs from the event loop.
TEST(DeferQueue, RunsFromTheEventLoop)
{
    QObject owner;
    DeferQueue q(&owner, [] { return false; });
    bool ran = false;
    q._defer(
        5, [&] { ran = true; }, "k");
    EXPECT_FALSE(ran);
    for (int i = 0; i < 200 && !ran; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!ran)
            QThread::msleep(2);
    }
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace brindle

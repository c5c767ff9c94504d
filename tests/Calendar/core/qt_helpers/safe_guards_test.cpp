#include "Calendar/core/event_type_name.h"
#include "Calendar/core/notify_guard.h"
#include "Calendar/core/qt_alive.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/table_items.h"
#include "crash_log_reader.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace brindle;
using brindle::test::crash_log_text;
using brindle::test::TempDataDir;

namespace {

TEST(SafeSlot, PassesResultThroughAndSwallowsErrorsIntoTheLog)
{
    TempDataDir dir;
    auto ok = safe_slot(QStringLiteral("Calc.twice"), [](int x) { return 2 * x; });
    EXPECT_EQ(ok(21), std::optional<int>(42));

    auto bad = safe_slot(QStringLiteral("Calc.explode"), [](int) -> int { throw std::runtime_error("boom"); });
    EXPECT_EQ(bad(1), std::nullopt);
    const QString log = crash_log_text();
    EXPECT_TRUE(log.contains(QStringLiteral("where: slot:Calc.explode"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("boom")));
}

TEST(SafeSlot, ThrowingSlotDoesNotStopTheEmission)
{
    TempDataDir dir;
    QTimer timer;
    int later_slot_runs = 0;
    QObject::connect(&timer, &QTimer::timeout,
                     safe_slot(QStringLiteral("Panel.refresh"), [] { throw std::logic_error("bad state"); }));
    QObject::connect(&timer, &QTimer::timeout, [&] { ++later_slot_runs; });
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(later_slot_runs, 1);
    EXPECT_TRUE(crash_log_text().contains(QStringLiteral("where: slot:Panel.refresh")));
}

TEST(NotifyGuard, ErrorInDispatchIsLoggedUnderReceiverAndEventType)
{
    TempDataDir dir;
    NotifyGuard guard;
    QTableWidget receiver;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    const bool handled = guard.dispatch(&receiver, &press,
                                        [](QObject*, QEvent*) -> bool { throw std::runtime_error("handler failed"); });
    EXPECT_FALSE(handled);
    EXPECT_TRUE(crash_log_text().contains(QStringLiteral("where: notify:QTableWidget.MouseButtonPress")))
        << crash_log_text().toStdString();

    QEvent show(QEvent::Show);
    EXPECT_TRUE(guard.dispatch(&receiver, &show, [](QObject*, QEvent*) { return true; }));
}

TEST(NotifyGuard, RefusedDispatchWritesFiveNotesThenOnlyCounts)
{
    TempDataDir dir;
    NotifyGuard guard;
    QEvent event(QEvent::Timer);
    int base_calls = 0;
    auto base = [&](QObject*, QEvent*) {
        ++base_calls;
        return true;
    };
    for (int i = 0; i < 7; ++i)
        EXPECT_FALSE(guard.dispatch(nullptr, &event, base));
    EXPECT_EQ(base_calls, 0);
    EXPECT_EQ(guard.ghost_count(QStringLiteral("null")), 7);
    EXPECT_EQ(crash_log_text().count(QStringLiteral("notify_ghost:null.Timer (已跳过派发)")), 5);
}

TEST(EventTypeName, NamesKnownTypesAndNumbersUnknownOnes)
{
    QEvent press(QEvent::MouseButtonPress);
    QEvent unnamed(static_cast<QEvent::Type>(1999));
    EXPECT_EQ(_event_type_name(&press), QStringLiteral("MouseButtonPress"));
    EXPECT_EQ(_event_type_name(&unnamed), QStringLiteral("1999"));
    EXPECT_EQ(_event_type_name(nullptr), QStringLiteral("?"));
}

TEST(QtAlive, FalseOnceADeferredDeletionHasRun)
{
    EXPECT_FALSE(_qt_alive(nullptr));
    EXPECT_FALSE(_qt_alive(QPointer<QObject>()));
    QPointer<QObject> obj(new QObject);
    EXPECT_TRUE(_qt_alive(obj));
    obj->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(_qt_alive(obj));
}

struct CountedItem : QTableWidgetItem {
    explicit CountedItem(int* destroyed) : QTableWidgetItem(QStringLiteral("x")), destroyed_(destroyed) { }
    ~CountedItem() override { ++*destroyed_; }
    int* destroyed_;
};

TEST(ReleaseTableItems, TakesAndDestroysEveryItemKeepingColumnsAndHeaders)
{
    QTableWidget table(3, 2);
    table.setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("名称")));
    table.setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("时间")));
    int destroyed = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            if (!(r == 1 && c == 1))
                table.setItem(r, c, new CountedItem(&destroyed));

    QSignalSpy cell_changes(table.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy rows_removed(table.model(), &QAbstractItemModel::rowsRemoved);
    release_table_items(&table);
    EXPECT_EQ(destroyed, 5);
    // One removal of all rows, not a change per cell: a header sized to its
    // contents measures every row for each change.
    EXPECT_EQ(cell_changes.count(), 0);
    EXPECT_EQ(rows_removed.count(), 1);
    EXPECT_EQ(table.rowCount(), 0);
    EXPECT_EQ(table.columnCount(), 2);
    ASSERT_NE(table.horizontalHeaderItem(1), nullptr);
    EXPECT_EQ(table.horizontalHeaderItem(1)->text(), QStringLiteral("时间"));

    release_table_items(&table); // empty table: nothing to take
    EXPECT_EQ(table.rowCount(), 0);
    release_table_items(nullptr); // a table that is gone
}

} // namespace

// The backup and restore busy box keeps above the window it belongs to:
// whenever that window comes to the front again (a box over it closed, a
// pop-up went away), the busy box is raised over it on the next turn.
#include "Calendar/app/cloud_transfer_busy_box.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace brindle {
namespace {

// Counts the raises of the object it watches (QWidget::raise announces each
// with a z-order event).
struct RaiseCounter : QObject {
    Q_DISABLE_COPY_MOVE(RaiseCounter)
    RaiseCounter() = default;
    int raises_ = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            ++raises_;
        return false;
    }
};

void activate(QWidget& window)
{
    QEvent activation(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activation);
}

TEST(CloudTransferBusyBox, ComesBackAboveItsWindowWheneverThatWindowIsActivated)
{
    QWidget manager;
    auto* starter = new QPushButton(QStringLiteral("数据备份"), &manager);
    manager.show();
    auto* box = new CloudTransferBusyBox(starter, true, QStringLiteral("任务"));
    RaiseCounter counter;
    box->installEventFilter(&counter);
    box->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.raises_ >= 1; }, 5000));

    for (int round = 0; round < 3; ++round) {
        const int before = counter.raises_;
        activate(manager); // a refused second transfer's box closed over it, or a pop-up went away
        EXPECT_TRUE(QTest::qWaitFor([&] { return counter.raises_ > before; }, 5000)) << round;
    }

    // Put away, it no longer pushes itself forward.
    box->hide();
    QCoreApplication::processEvents();
    const int hidden = counter.raises_;
    activate(manager);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.raises_, hidden);
    delete box;
    activate(manager); // the window outlives its box
    QCoreApplication::processEvents();
}

} // namespace
} // namespace brindle

// The frameless window's hit test, move and resize; window state restore and
// save; layout clearing.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/column_fit.h"
#include "Calendar/core/config.h"
#include "Calendar/core/window_config.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace brindle {
namespace {

struct EdgeCase {
    QPoint pos;
    const char* edge;
    std::optional<Qt::CursorShape> cursor;
};

// A left-button press or release, or a move (`buttons` held), straight to
// the window: local and global positions as given.
void send_mouse(BrindleCalendarApp& w, QEvent::Type type, QPoint local, QPoint global,
                Qt::MouseButtons buttons = Qt::LeftButton)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

TEST(FramelessWindow, EdgeBandsAndCursors)
{
    test::TempDataDir data;
    BrindleCalendarApp w(AppFeatures::null_features());
    w.resize(800, 600);
    const std::vector<EdgeCase> cases = {
        {{12, 300}, "left", Qt::SizeHorCursor},
        {{13, 300}, "", std::nullopt},
        {{788, 300}, "right", Qt::SizeHorCursor},
        {{787, 300}, "", std::nullopt},
        {{400, 588}, "bottom", Qt::SizeVerCursor},
        {{400, 587}, "", std::nullopt},
        {{400, 12}, "top", Qt::SizeVerCursor},
        {{5, 5}, "topleft", Qt::SizeFDiagCursor},
        {{795, 5}, "topright", Qt::SizeBDiagCursor},
        {{0, 595}, "bottomleft", Qt::SizeBDiagCursor},
        {{799, 599}, "bottomright", Qt::SizeFDiagCursor},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos.x() << "," << c.pos.y());
        send_mouse(w, QEvent::MouseButtonPress, c.pos, c.pos);
        EXPECT_EQ(w.state().resize_edge, QString(c.edge));
        send_mouse(w, QEvent::MouseButtonRelease, c.pos, c.pos, Qt::NoButton);
        send_mouse(w, QEvent::MouseMove, c.pos, c.pos, Qt::NoButton);
        // Off the bands the window's own arrow comes back.
        EXPECT_EQ(w.cursor().shape(), c.cursor.value_or(Qt::ArrowCursor));
    }
}

TEST(FramelessWindow, ResizeStepsBelowTheMinimumAreDroppedWhileThePointerAdvances)
{
    test::TempDataDir data;
    BrindleCalendarApp w(AppFeatures::null_features());
    w.setGeometry(100, 100, 405, 300);
    send_mouse(w, QEvent::MouseButtonPress, QPoint(5, 100), QPoint(100, 200)); // the left edge
    send_mouse(w, QEvent::MouseMove, QPoint(15, 100), QPoint(110, 200));       // would make it 395 wide
    EXPECT_EQ(w.geometry(), QRect(100, 100, 405, 300));
    send_mouse(w, QEvent::MouseMove, QPoint(12, 100), QPoint(107, 200)); // 3 back to the left
    EXPECT_EQ(w.geometry(), QRect(97, 100, 408, 300));
    send_mouse(w, QEvent::MouseButtonRelease, QPoint(12, 100), QPoint(107, 200), Qt::NoButton);

    // Corner: the height part is refused, the width part applies.
    w.setGeometry(100, 100, 600, 210);
    send_mouse(w, QEvent::MouseButtonPress, QPoint(5, 5), QPoint(100, 100)); // the top-left corner
    send_mouse(w, QEvent::MouseMove, QPoint(-15, 25), QPoint(80, 120));
    EXPECT_EQ(w.geometry(), QRect(80, 100, 620, 210));
}

class ShownWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        w_ = std::make_unique<BrindleCalendarApp>(AppFeatures::null_features());
        w_->setGeometry(50, 40, 700, 500);
        w_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w_.get()));
    }
    QPoint title_point() const { return w_->widgets().title_bar->geometry().center(); }

    test::TempDataDir data_;
    std::unique_ptr<BrindleCalendarApp> w_;
};

TEST_F(ShownWindow, DragOnTheTitleBarMovesTheWindow)
{
    const QPoint start = title_point();
    ASSERT_GT(start.y(), 12);
    const QRect before = w_->geometry();
    QTest::mousePress(w_.get(), Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 40)),
                     w_->mapToGlobal(QPointF(start + QPoint(30, 40))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w_.get(), &move);
    QTest::mouseRelease(w_.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(30, 40));
    EXPECT_EQ(w_->geometry(), before.translated(30, 40));
}

TEST_F(ShownWindow, PressOnTheTitleBarNearTheTopEdgeResizes)
{
    QTest::mousePress(w_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 8));
    EXPECT_EQ(w_->state().resize_edge, "top");
    EXPECT_FALSE(w_->state().drag_pos.has_value());
    QTest::mouseRelease(w_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 8));
    EXPECT_TRUE(w_->state().resize_edge.isEmpty());
}

TEST_F(ShownWindow, LockedWindowNeitherMovesNorResizes)
{
    w_->config().put("window_locked", true);
    QTest::mousePress(w_.get(), Qt::LeftButton, Qt::NoModifier, title_point());
    EXPECT_FALSE(w_->state().drag_pos.has_value());
    QTest::mousePress(w_.get(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 250));
    EXPECT_TRUE(w_->state().resize_edge.isEmpty());
    QTest::mouseMove(w_.get(), QPoint(3, 250));
    EXPECT_FALSE(w_->testAttribute(Qt::WA_SetCursor));
}

TEST_F(ShownWindow, RightButtonOnAnEdgeStartsNothing)
{
    QTest::mousePress(w_.get(), Qt::RightButton, Qt::NoModifier, QPoint(3, 250));
    EXPECT_TRUE(w_->state().resize_edge.isEmpty());
}

TEST(WindowState, DefaultsWithoutAStoredState)
{
    test::TempDataDir data;
    BrindleCalendarApp w(AppFeatures::null_features());
    EXPECT_EQ(w.size(), QSize(1200, 700));
    QSplitter* s = w.widgets().splitter;
    ASSERT_NE(s, nullptr);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The splitter shares its own width (less margins and handle) in the
    // ratio of window width - 400 to 400.
    EXPECT_NEAR(s->sizes().value(1), 400, 8);
}

TEST(WindowState, StoredRightPanelWidthIsUsedWithoutSplitterState)
{
    test::TempDataDir data;
    test::write_bytes(data.file("window_config.json"), R"({"right_panel_width": 500})");
    BrindleCalendarApp w(AppFeatures::null_features());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_NEAR(w.widgets().splitter->sizes().value(1), 500, 8);
}

TEST(WindowState, StoredStateWinsAndRoundTrips)
{
    test::TempDataDir data;
    QByteArray geometry;
    QByteArray splitter_state;
    QList<int> sizes;
    {
        BrindleCalendarApp first(AppFeatures::null_features());
        first.setGeometry(30, 50, 900, 700);
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        first.widgets().splitter->setSizes({560, 330});
        geometry = first.saveGeometry();
        splitter_state = first.widgets().splitter->saveState();
        sizes = first.widgets().splitter->sizes();
        first.close();
    }
    {
        WindowConfig cfg;
        cfg.set_right_panel_width(250); // must lose against the stored state
    }
    BrindleCalendarApp second(AppFeatures::null_features());
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_EQ(second.geometry(), QRect(30, 50, 900, 700));
    EXPECT_EQ(second.widgets().splitter->saveState(), splitter_state);
    EXPECT_EQ(second.widgets().splitter->sizes(), sizes);
    EXPECT_NEAR(sizes.value(1), 330, 8);
}

TEST(WindowState, AColumnDragIsStoredAtOnceALayoutPassIsNot)
{
    test::TempDataDir data;
    BrindleCalendarApp w(AppFeatures::null_features());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::mouseRelease(&w, Qt::LeftButton);            // no press left over from an earlier test
    w.widgets().reminder_table->setColumnWidth(0, 150); // as a layout pass does
    EXPECT_NE(WindowConfig().get_reminder_column_widths()[0], 150);

    QHeaderView* header = w.widgets().reminder_table->horizontalHeader();
    const QPoint divider(header->sectionViewportPosition(1) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, divider);
    QTest::mouseMove(header->viewport(), divider + QPoint(40, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, divider + QPoint(40, 0));
    ASSERT_NE(w.widgets().reminder_table->columnWidth(0), 150);
    const Json widths = WindowConfig().get_reminder_column_widths();
    ASSERT_TRUE(widths.is_array());
    EXPECT_EQ(widths[0], w.widgets().reminder_table->columnWidth(0));
    EXPECT_EQ(widths[1], w.widgets().reminder_table->columnWidth(1));
}

TEST(WindowState, DraggedRightPanelWidthSurvivesTheToolsView)
{
    test::TempDataDir data;
    BrindleCalendarApp w(AppFeatures::null_features());
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A drag of the handle: the sizes change, then the splitter reports the move.
    w.widgets().splitter->setSizes({1000 - 330, 330});
    emit w.widgets().splitter->splitterMoved(1000 - 330, 1);
    const int dragged = w.widgets().right_widget->width();
    EXPECT_NEAR(dragged, 330, 8);
    EXPECT_EQ(WindowConfig().get_right_panel_width(), dragged);

    w.widgets().tools_toggle_btn->click();
    QCoreApplication::processEvents();
    w.widgets().tools_toggle_btn->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.widgets().right_widget->width(), dragged);
    EXPECT_EQ(WindowConfig().get_right_panel_width(), dragged);
}

TEST(ColumnFit, SharesTheRoomByTheWantedWidths)
{
    struct Case {
        std::vector<int> wanted;
        int available;
        std::vector<int> want;
    } const cases[] = {
        {{120, 230, 200}, 550, {120, 230, 200}},
        {{120, 230, 200}, 374, {81, 156, 137}}, // the default panel: narrower than the sum
        {{120, 230, 200}, 1100, {240, 460, 400}},
        {{120, 230, 200}, 60, {40, 40, 40}},   // floors win over the room
        {{120, 230, 200}, 0, {120, 230, 200}}, // not laid out yet: unchanged
        {{}, 300, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fit_column_widths(c.wanted, c.available), c.want) << c.available;
}

int reminder_columns_total(const BrindleCalendarApp& w)
{
    return w.widgets().reminder_table->columnWidth(0) + w.widgets().reminder_table->columnWidth(1)
        + w.widgets().reminder_table->columnWidth(2);
}

TEST(WindowState, ReminderColumnsFitThePanelUntilTheUserSetsThem)
{
    test::TempDataDir data;
    BrindleCalendarApp w(AppFeatures::null_features());
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const int room = w.widgets().reminder_table->viewport()->width();
    ASSERT_GT(room, 200);
    ASSERT_LT(room, 550); // the default panel is narrower than the wanted 120 + 230 + 200
    EXPECT_LE(std::abs(reminder_columns_total(w) - room), 1);
    EXPECT_GE(w.widgets().reminder_table->columnWidth(2), room * 200 / 550 - 1); // 起止日期 keeps its share

    // A width the user drags is stored and kept however the panel changes.
    QHeaderView* header = w.widgets().reminder_table->horizontalHeader();
    const QPoint divider(header->sectionViewportPosition(1) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, divider);
    QTest::mouseMove(header->viewport(), divider - QPoint(20, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, divider - QPoint(20, 0));
    const int dragged = w.widgets().reminder_table->columnWidth(0);
    ASSERT_LT(dragged, room * 120 / 550 - 10);
    w.widgets().splitter->setSizes({600, 380});
    QCoreApplication::processEvents();
    EXPECT_EQ(w.widgets().reminder_table->columnWidth(0), dragged);
    EXPECT_EQ(WindowConfig().get_reminder_column_widths()[0], dragged);
}

TEST(WindowState, StoredReminderColumnWidthsAreKept)
{
    test::TempDataDir data;
    {
        WindowConfig cfg;
        cfg.set_reminder_column_widths(Json::array({90, 140, 100}));
    }
    BrindleCalendarApp w(AppFeatures::null_features());
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.widgets().reminder_table->columnWidth(0), 90);
    EXPECT_EQ(w.widgets().reminder_table->columnWidth(1), 140);
}

TEST(LayoutClearing, EmptiesNestedLayoutsAndReleasesWidgetsLater)
{
    test::TempDataDir data;
    BrindleCalendarApp w(AppFeatures::null_features());
    QWidget host;
    auto* outer = new QVBoxLayout(&host);
    QPointer<QLabel> label = new QLabel("a");
    outer->addWidget(label);
    outer->addStretch();
    auto* inner = new QHBoxLayout;
    QPointer<QPushButton> b1 = new QPushButton("1");
    QPointer<QPushButton> b2 = new QPushButton("2");
    inner->addWidget(b1);
    inner->addWidget(b2);
    outer->addLayout(inner);
    host.show();

    w.clear_layout(outer);
    EXPECT_EQ(outer->count(), 0);
    EXPECT_EQ(inner->count(), 0);
    for (QWidget* x : {(QWidget*)label, (QWidget*)b1, (QWidget*)b2}) {
        ASSERT_NE(x, nullptr); // not destroyed during the call
        EXPECT_TRUE(x->isHidden());
        EXPECT_EQ(x->parent(), nullptr);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(label.isNull());
    EXPECT_TRUE(b1.isNull());
    EXPECT_TRUE(b2.isNull());

    w.clear_layout(outer); // an empty layout: nothing happens
    EXPECT_EQ(outer->count(), 0);
}

} // namespace
} // namespace brindle

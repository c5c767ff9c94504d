// The tools area's page 3: the backtest page over the loaded engine, or
// the one notice label without it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QButtonGroup>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/bt_engine_port.h"
#include "Calendar/backtest/bt_page.h"
#include "support/temp_data_dir.h"
#include "window_clicks.h"

namespace brindle {
namespace {

std::unique_ptr<BrindleCalendarApp> window_with(std::unique_ptr<BacktestPort> backtest)
{
    AppFeatures f = AppFeatures::null_features();
    f.tools.reset();
    f.market.reset();
    f.file_search.reset();
    f.file_management.reset();
    f.backtest = std::move(backtest);
    return std::make_unique<BrindleCalendarApp>(std::move(f));
}

TEST(BacktestToolPage, WithoutTheEngineThePageIsTheOneNotice)
{
    test::TempDataDir data;
    auto w = window_with(nullptr);
    // Built on first show, in the stand-in's slot.
    EXPECT_EQ(test::built_tool_page(*w, 3), nullptr);
    test::click_tool_tab(*w, 3);
    ASSERT_EQ(w->widgets().tools_stack->widget(3), test::built_tool_page(*w, 3));
    EXPECT_EQ(w->widgets().tools_stack->currentIndex(), 3);
    EXPECT_EQ(qobject_cast<BacktestPage*>(test::built_tool_page(*w, 3)), nullptr);
    const QList<QLabel*> labels = test::built_tool_page(*w, 3)->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("回测引擎(bt_core)加载失败，请检查 bt_core 是否缺失。"));
    w->close();
}

TEST(BacktestToolPage, WithTheEngineThePageStandsWithItsDefaults)
{
    test::TempDataDir data;
    auto port = make_bt_engine_port();
    ASSERT_TRUE(port);
    auto w = window_with(std::move(port));
    test::click_tool_tab(*w, 3); // builds the page; the show hook reaches it
    auto* page = qobject_cast<BacktestPage*>(w->widgets().tools_stack->widget(3));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->widgets().bt_start->date(), QDate(2025, 1, 2));
    EXPECT_EQ(page->widgets().bt_freq->currentText(), QStringLiteral("1分钟线"));
    w->close();
}

// The first showing makes the page over several turns, a part each, while
// its stand-in shows: the click itself builds nothing, the parameters come
// first, then the rest of the page and its views, then the page takes its
// slot and is shown.
TEST(BacktestToolPage, TheFirstShowingMakesThePageOverTurns)
{
    test::TempDataDir data;
    auto port = make_bt_engine_port();
    ASSERT_TRUE(port);
    auto w = window_with(std::move(port));
    w->show();
    w->widgets().tools_toggle_btn->click();
    test::finish_tool_page(*w, 0);
    w->widgets().tools_tab_group->button(3)->click();
    QStackedWidget* stack = w->widgets().tools_stack;
    EXPECT_EQ(stack->currentIndex(), 3);
    EXPECT_EQ(test::built_tool_page(*w, 3), nullptr);
    EXPECT_EQ(stack->findChild<BacktestPage*>(), nullptr) << "nothing built inside the click";

    const QString key = QStringLiteral("tool_page:3");
    ASSERT_TRUE(w->defer_queue().run_now(key));
    auto* page = stack->findChild<BacktestPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->widgets().bt_start) << "the parameters first";
    EXPECT_FALSE(page->widgets().bt_rank) << "the rank panel on a later turn";
    EXPECT_FALSE(page->isVisible());

    int turns = 1;
    while (w->defer_queue().run_now(key))
        ASSERT_LT(++turns, 10);
    EXPECT_GE(turns, 4); // parameters, the rest, the views, the polish, the placing
    EXPECT_TRUE(page->widgets().bt_rank);
    EXPECT_EQ(test::built_tool_page(*w, 3), page);
    EXPECT_EQ(stack->currentWidget(), page);
    EXPECT_TRUE(page->isVisible());
    w->close();
}

// A page whose tab was left before its first turn waits for its tab.
TEST(BacktestToolPage, ATabLeftBeforeItsFirstTurnLeavesItsPageUnbuilt)
{
    test::TempDataDir data;
    auto port = make_bt_engine_port();
    ASSERT_TRUE(port);
    auto w = window_with(std::move(port));
    w->show();
    test::click_tool_tab(*w, 5);
    w->widgets().tools_tab_group->button(3)->click();
    test::click_tool_tab(*w, 5);
    test::finish_tool_page(*w, 3);
    EXPECT_EQ(test::built_tool_page(*w, 3), nullptr);
    EXPECT_EQ(w->widgets().tools_stack->findChild<BacktestPage*>(), nullptr);
    test::click_tool_tab(*w, 3);
    EXPECT_TRUE(qobject_cast<BacktestPage*>(test::built_tool_page(*w, 3)));
    w->close();
}

} // namespace
} // namespace brindle

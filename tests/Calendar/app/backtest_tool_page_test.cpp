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

#include <cerrno>

#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/bt_engine_port.h"
#include "Calendar/backtest/bt_page.h"
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "support/settled_saves.h"
#include "support/temp_data_dir.h"
#include "support/writes_on_this_thread.h"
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

// The page's settings go through the window's line of writes: the choice
// holds at once, config.json is written after the click, and a write that
// failed is told in the page's status line.
TEST(BacktestToolPage, TheDataSourceIsWrittenAfterTheClickAndAFailureIsToldOnThePage)
{
    test::TempDataDir data;
    auto port = make_bt_engine_port();
    ASSERT_TRUE(port);
    auto w = window_with(std::move(port));
    test::click_tool_tab(*w, 3);
    auto* page = qobject_cast<BacktestPage*>(w->widgets().tools_stack->widget(3));
    ASSERT_NE(page, nullptr);
    QComboBox* source = page->widgets().bt_data_source;
    {
        const test::WritesOnThisThread in_the_click;
        source->setCurrentText(QStringLiteral("本地tickvault数据"));
        EXPECT_EQ(in_the_click.count(), 0);
    }
    EXPECT_EQ(w->config().get("bt_data_source"), "本地tickvault数据");
    test::settle_saves();
    EXPECT_EQ(load_json(config_file())["bt_data_source"], "本地tickvault数据");

    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::rename ? ENOSPC : 0; });
    source->setCurrentText(QStringLiteral("网络数据"));
    test::settle_saves();
    _set_atomic_write_fault({});
    EXPECT_EQ(page->widgets().bt_status->text(),
              QStringLiteral("⚠ 「数据源」未能保存到 config.json（磁盘空间不足），下次启动将恢复为原来的设置"));
    EXPECT_EQ(load_json(config_file())["bt_data_source"], "本地tickvault数据");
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

// The tools view in the real main window, offscreen: the calendar/tools
// switch, the left bar, the timetable buttons, tabs and customisation, the
// calculator page and idle parking.
#include "Calendar/app/calendar_cell.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/theme_check_box.h"
#include "Calendar/core/startup_log.h"
#include "caculator/calc_display.h"
#include "caculator/calculator_widget.h"
#include "market/ui/market_page.h"
#include "schedule_mode/schedule_store.h"
#include "tools_view_fixture.h"
#include "window_clicks.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace brindle {
namespace {

using test::ToolsWindow;

QPushButton* tab(BrindleCalendarApp& w, int page)
{
    return qobject_cast<QPushButton*>(w.widgets().tools_tab_group->button(page));
}

TEST(ToolsView, EntryStartsOnFileManagementAndLeavingRestoresThePanel)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    w.resize(1200, 800);
    w.show();
    w.widgets().tools_toggle_btn->click();
    EXPECT_TRUE(w.state().tools_mode);
    EXPECT_EQ(w.widgets().tools_toggle_btn->text(), QStringLiteral("日历"));
    EXPECT_TRUE(w.widgets().tools_bar->isVisible());
    EXPECT_FALSE(w.widgets().calendar_view->isVisible());
    test::click_tool_tab(w, 2);
    EXPECT_EQ(w.widgets().tools_stack->currentIndex(), 2);
    w.widgets().tools_toggle_btn->click();
    EXPECT_EQ(w.widgets().tools_toggle_btn->text(), QStringLiteral("工具"));
    // [1200 - 400, 400] asked for; the splitter fits it into its own width.
    const QList<int> sizes = w.widgets().splitter->sizes();
    EXPECT_NEAR(sizes[1], 400, 6);
    EXPECT_NEAR(sizes[0], 800, 12);
    w.widgets().tools_toggle_btn->click();
    EXPECT_EQ(w.widgets().tools_stack->currentIndex(), 0);
    EXPECT_EQ(w.state().tools_cur_page, 0);
    EXPECT_TRUE(tab(w, 0)->isChecked());
}

TEST(ToolsView, LeftBarCollapseSurvivesLeavingTheView)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    w.show();
    w.widgets().tools_toggle_btn->click();
    const int expanded = w.widgets().tools_left_bar->minimumWidth();
    EXPECT_GE(expanded, 96);
    w.widgets().tools_left_toggle_btn->click();
    w.widgets().tools_toggle_btn->click();
    w.widgets().tools_toggle_btn->click();
    EXPECT_TRUE(w.state().tools_left_collapsed);
    EXPECT_EQ(w.widgets().tools_left_bar->width(), 42);
    EXPECT_FALSE(w.widgets().tools_tab_container->isVisible());
    EXPECT_EQ(w.widgets().tools_left_toggle_btn->text(), QStringLiteral("▶"));
    EXPECT_EQ(w.widgets().tools_left_toggle_btn->toolTip(), QStringLiteral("展开功能栏"));
    w.widgets().tools_left_toggle_btn->click();
    EXPECT_EQ(w.widgets().tools_left_bar->minimumWidth(), expanded);
    EXPECT_EQ(w.widgets().tools_left_toggle_btn->toolTip(), QStringLiteral("折叠功能栏"));
}

TEST(ToolsView, TimetableButtonsFollowViewAndMode)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    w.show();
    struct Case {
        bool tools;
        bool timetable;
        bool mode_shown;
        bool settings_shown;
        const char* mode_text;
    };
    const Case cases[] = {{false, false, true, false, "工作模式"},
                          {false, true, true, true, "课表模式"},
                          {true, false, false, false, "工作模式"},
                          {true, true, false, false, "课表模式"}};
    for (const Case& c : cases) {
        if (w.state().tools_mode != c.tools)
            w.widgets().tools_toggle_btn->click();
        if (w.state().schedule_mode != c.timetable)
            w.widgets().schedule_mode_btn->click();
        EXPECT_EQ(w.widgets().schedule_mode_btn->isVisible(), c.mode_shown);
        EXPECT_EQ(w.widgets().schedule_settings_btn->isVisible(), c.settings_shown);
        EXPECT_EQ(w.widgets().schedule_mode_btn->text(), QString::fromUtf8(c.mode_text));
    }
}

TEST(ScheduleModeSwitch, GridShowsCoursesOnlyWhileTheTimetableViewIsActive)
{
    struct Case {
        bool running; // the timetable's stored switch, read at start
        bool timetable_mode;
        bool shows_course;
    };
    const Case cases[] = {{true, false, false}, {true, true, true}, {false, true, false}};
    for (const Case& c : cases) {
        test::TempDataDir data;
        schedule_mode::ScheduleConfig cfg = schedule_mode::default_config();
        cfg["running"] = c.running;
        cfg["rows"][0]["name"] = "数学";
        for (const char* day : {"0", "1", "2", "3", "4", "5", "6"})
            cfg["rows"][0]["weekdays"][day] = Json::parse(R"([{"start": "08:00", "end": "08:45"}])");
        schedule_mode::save_config(cfg);
        AppFeatures f = AppFeatures::null_features();
        f.grid.reset(); // the window draws its own grid
        BrindleCalendarApp w(std::move(f));
        w.show();
        if (c.timetable_mode)
            w.widgets().schedule_mode_btn->click();
        w.features().grid->refresh_calendar();
        const bool mentions =
            w.widgets().calendar_cells[2][3]->text().texts().join(u'|').contains(QStringLiteral("数学"));
        EXPECT_EQ(mentions, c.shows_course) << c.running << c.timetable_mode;
        w.close();
    }
}

TEST(ToolCustomization, NamesTitlesAndLegacyKeys)
{
    {
        ToolsWindow t(R"({"tool_custom_name": {"文件搜索": "  找文件  ", "计算器": "   ", "Korvane": "旧名"}})");
        BrindleCalendarApp& w = *t.w_;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("旧名"));
        EXPECT_EQ(w.widgets().title_label->text(), QStringLiteral("旧名"));
        // The tabs take their names when the tools area is first filled.
        w.widgets().tools_toggle_btn->click();
        EXPECT_EQ(tab(w, 1)->text(), QStringLiteral("找文件"));
        EXPECT_EQ(tab(w, 5)->text(), QStringLiteral("计算器"));
    }
    {
        ToolsWindow t(R"({"tool_custom_name": {"Korvane": "旧名", "Korvane日历": "新名"},
                          "tool_enabled": {"Korvane日历": false}})");
        EXPECT_EQ(t.w_->windowTitle(), QStringLiteral("新名"));
    }
    {
        // A name that is not text stops the customisation without failing.
        ToolsWindow t(R"({"tool_custom_name": {"Korvane日历": 5}})");
        EXPECT_TRUE(test::read_bytes(t.data_.file("crash.log")).contains("_apply_tool_customization"));
    }
}

TEST(ToolCustomization, HiddenCurrentToolIsReplacedLikeATabClick)
{
    {
        ToolsWindow t(R"({"tool_enabled": {"文件提取": false}})");
        BrindleCalendarApp& w = *t.w_;
        w.show();
        w.widgets().tools_toggle_btn->click();
        test::finish_tool_page(w, 1);
        EXPECT_FALSE(tab(w, 0)->isVisible());
        EXPECT_EQ(w.widgets().tools_stack->currentIndex(), 1);
        EXPECT_TRUE(tab(w, 1)->isChecked());
        // The file-search page counts as shown: its first search is queued and
        // its countdown never parks it.
        EXPECT_EQ(w.state().tools_cur_page, 1);
        EXPECT_TRUE(w.defer_queue().contains(QStringLiteral("fs_init")));
        EXPECT_FALSE(w.widgets().tool_park_timers.value(QStringLiteral("fs"))->isActive());
    }
    {
        // The opener shows a hidden tool's page all the same.
        ToolsWindow t2(R"({"tool_enabled": {"计算器": false}})");
        t2.w_->show();
        t2.w_->widgets().calc_open_btn->click();
        EXPECT_EQ(t2.w_->widgets().tools_stack->currentIndex(), 5);
        EXPECT_TRUE(tab(*t2.w_, 5)->isChecked());
    }
}

TEST(ToolCustomization, AllToolsHiddenKeepsThePage)
{
    ToolsWindow t(R"({"tool_enabled": {"文件搜索": false, "文件提取": 0, "股票行情": "", "股票回测": null,
                       "内存释放": false, "计算器": false}})");
    BrindleCalendarApp& w = *t.w_;
    w.show();
    w.widgets().tools_toggle_btn->click();
    EXPECT_EQ(w.widgets().tools_stack->currentIndex(), 0);
    for (QPushButton* b : w.widgets().tools_tab_btns)
        EXPECT_FALSE(b->isVisible());
}

TEST(ToolTabs, FileSearchFirstShowingStartsOnceAndRetriesAfterAFailure)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    t.counts_->search_throws = true;
    w.widgets().search_tool_btn->click();
    test::finish_tool_page(w, 1);
    EXPECT_EQ(t.counts_->start_search, 0); // never inside the click
    w.defer_queue().fire();
    EXPECT_EQ(t.counts_->start_search, 1);
    EXPECT_FALSE(w.state().file_search_initialized);
    t.counts_->search_throws = false;
    test::click_tool_tab(w, 1);
    test::click_tool_tab(w, 1);
    w.defer_queue().fire();
    EXPECT_EQ(t.counts_->start_search, 2);
    EXPECT_TRUE(w.state().file_search_initialized);
    test::click_tool_tab(w, 1);
    w.defer_queue().fire();
    EXPECT_EQ(t.counts_->start_search, 2);
}

TEST(ToolPages, EachPageIsBuiltOnItsFirstShowingInItsOwnSlot)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    // Neither the tab column nor any page exists before the area is shown.
    EXPECT_EQ(w.widgets().tools_stack, nullptr);
    EXPECT_TRUE(w.widgets().tools_tab_btns.isEmpty());
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(test::built_tool_page(w, i)) << i;
    w.show();
    w.widgets().calc_open_btn->click(); // enters the tools view on page 0, then page 5
    // Both pages are made over the coming turns, page 5's stand-in shown
    // meanwhile; page 5 was chosen before page 0's first turn came, so page
    // 0 waits for its own tab.
    EXPECT_FALSE(test::built_tool_page(w, 5));
    EXPECT_EQ(w.widgets().tools_stack->currentIndex(), 5);
    test::finish_tool_page(w, 0);
    test::finish_tool_page(w, 5);
    EXPECT_TRUE(test::built_tool_page(w, 5));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(test::built_tool_page(w, i)) << i;
    EXPECT_EQ(w.widgets().tools_stack->count(), 6);
    EXPECT_EQ(w.widgets().tools_stack->widget(5), w.widgets().calc_page);
    EXPECT_EQ(w.widgets().tools_stack->currentWidget(), w.widgets().calc_page);
    EXPECT_TRUE(w.widgets().calc_page->isVisible());
    QWidget* const first = w.widgets().calc_page;
    test::click_tool_tab(w, 4);
    EXPECT_EQ(w.widgets().tools_stack->currentWidget(), w.widgets().mem_release_page);
    test::click_tool_tab(w, 5);
    EXPECT_EQ(w.widgets().calc_page, first); // built once
    EXPECT_EQ(w.widgets().tools_stack->widget(4), w.widgets().mem_release_page);
    _flush_startup_marks();
    const QByteArray log = test::read_bytes(t.data_.file("startup.log"));
    EXPECT_EQ(log.count(QByteArrayLiteral("工具页·计算器 首次显示时构建")), 1) << log.toStdString();
}

TEST(ToolPages, StoredMemoryReleaseServiceRunsBeforeItsPageIsBuilt)
{
    {
        ToolsWindow t(R"({"mem_release_timed": true})");
        EXPECT_FALSE(test::built_tool_page(*t.w_, 4));
        EXPECT_TRUE(t.w_->state().mem_release_service_running);
        test::click_tool_tab(*t.w_, 4);
        EXPECT_TRUE(t.w_->widgets().mem_release_timed_chk->isChecked());
        EXPECT_TRUE(t.w_->state().mem_release_service_running);
    }
    {
        ToolsWindow t(R"({"mem_release_autostart": false, "mem_release_timed": false})");
        EXPECT_FALSE(t.w_->state().mem_release_service_running);
    }
}

TEST(ToolTabs, CalculatorPageHoldsTheWidgetTopLeft)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    EXPECT_FALSE(w.widgets().calc_widget); // built when first shown
    test::click_tool_tab(w, 5);
    ASSERT_TRUE(w.widgets().calc_widget);
    EXPECT_EQ(w.widgets().calc_page->objectName(), QStringLiteral("Calc"));
    auto* layout = qobject_cast<QHBoxLayout*>(w.widgets().calc_page->layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->contentsMargins(), QMargins(50, 18, 18, 18));
    EXPECT_EQ(layout->spacing(), 100);
    EXPECT_EQ(layout->itemAt(0)->widget(), w.widgets().calc_widget);
    EXPECT_EQ(layout->itemAt(0)->alignment(), Qt::AlignTop);
    w.show();
    w.widgets().calc_open_btn->click();
    QTest::keyClicks(w.widgets().calc_widget, QStringLiteral("6/2="));
    EXPECT_EQ(w.widgets().calc_widget->state().display->text(), QStringLiteral("3"));
}

// Waits for the event loop until `cond` holds (bounded).
template <class F> bool wait_for(F cond)
{
    return QTest::qWaitFor(cond, 5000);
}

TEST(ToolParking, NoCountdownAtStartAndPagesParkOutOfSight)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    for (const char* key : {"fs", "market"})
        EXPECT_FALSE(w.widgets().tool_park_timers.value(QString::fromUtf8(key))->isActive());
    w.set_tool_park_delay(40);
    w.show();

    // Search, then market, then back to search within the delay: not parked.
    w.widgets().search_tool_btn->click();
    test::click_tool_tab(w, 2);
    test::click_tool_tab(w, 1);
    ASSERT_TRUE(wait_for([&] { return t.counts_->market_park == 1; }));
    EXPECT_EQ(t.counts_->fs_park, 0);

    // Leave: both park.
    w.widgets().tools_toggle_btn->click();
    ASSERT_TRUE(wait_for([&] { return t.counts_->fs_park == 1; }));
    // Entering shows page 0: nothing resumes, countdowns restart.
    const int resumes = t.counts_->fs_resume;
    w.widgets().tools_toggle_btn->click();
    EXPECT_EQ(t.counts_->fs_resume, resumes);
    EXPECT_TRUE(w.widgets().tool_park_timers.value(QStringLiteral("fs"))->isActive());
    // Showing the page resumes it and stops its countdown.
    test::click_tool_tab(w, 1);
    EXPECT_EQ(t.counts_->fs_resume, resumes + 1);
    EXPECT_FALSE(w.widgets().tool_park_timers.value(QStringLiteral("fs"))->isActive());
    // Market tab: its own on-show work, then the update's resume.
    const int shows = t.counts_->market_on_show;
    const int market_resumes = t.counts_->market_resume;
    test::click_tool_tab(w, 2);
    EXPECT_EQ(t.counts_->market_on_show, shows + 1);
    EXPECT_EQ(t.counts_->market_resume, market_resumes + 1);
}

TEST(ToolParking, LateCountdownNeverParksAShownPage)
{
    ToolsWindow t;
    BrindleCalendarApp& w = *t.w_;
    w.show();
    w.widgets().search_tool_btn->click();
    test::run_out_park_countdown(w, QStringLiteral("fs"));
    EXPECT_EQ(t.counts_->fs_park, 0);
    test::run_out_park_countdown(w, QStringLiteral("market"));
    EXPECT_EQ(t.counts_->market_park, 1);
}

TEST(ToolParking, TheWindowsOwnMarketPageParksTrimsAndResumes)
{
    test::TempDataDir data;
    AppFeatures f = AppFeatures::null_features();
    f.tools.reset();
    f.market.reset(); // the window builds its own quote page
    BrindleCalendarApp w(std::move(f));
    auto fake = std::make_unique<FakeWorkingSet>();
    FakeWorkingSet* layer = fake.get();
    w.set_working_set_layer(std::move(fake));
    w.show();
    w.widgets().tools_toggle_btn->click();
    test::click_tool_tab(w, 2);
    auto* page = w.findChild<MarketPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->refresh_timer()->isActive());

    test::click_tool_tab(w, 1);
    layer->released_.clear();
    test::run_out_park_countdown(w, QStringLiteral("market"));
    EXPECT_TRUE(page->parked());
    EXPECT_FALSE(page->refresh_timer()->isActive());
    // The trim runs on a worker of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.state().self_release_running; }, 10000));
    EXPECT_EQ(layer->released_, std::vector<std::int64_t>{layer->own_pid_});
    test::run_out_park_countdown(w, QStringLiteral("market")); // already parked: no second trim
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.state().self_release_running; }, 10000));
    EXPECT_EQ(layer->released_.size(), 1u);

    test::click_tool_tab(w, 2);
    EXPECT_FALSE(page->parked());
    EXPECT_TRUE(page->refresh_timer()->isActive());
    w.close();
}

} // namespace
} // namespace brindle

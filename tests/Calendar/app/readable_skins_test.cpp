// Every built-in skin leaves every page readable at 3:1: the calendar (with
// the holiday refresh's failure line in its status strip) and each tool page
// and its tabs (the backtest page with a finished run's tables) are shown in
// the real window, offscreen, with the skins' own alphas, and every visible
// text, hint and icon is checked against the pixels behind it, see-through
// grounds laid over a black and a white desktop.
#include "brindle_cloud/cloud_fixture.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/brindle_cloud_port.h"
#include "Calendar/app/bt_engine_port.h"
#include "Calendar/backtest/bt_page.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/skins.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/search_settings.h"
#include "Calendar/marketdata/market_endpoints.h"
#include "contrast_probe.h"
#include "support/fake_working_set.h"
#include "support/temp_data_dir.h"
#include "window_clicks.h"

#include <map>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace brindle {
namespace {

// The cloud module is loaded, so that the account centre opens as a user
// without an account meets it.
class ReadableSkins : public test::CloudFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        MarketEndpoints::set_current(MarketEndpoints::all_at("https://127.0.0.1:9"));
    }
    void TearDown() override
    {
        _wait_all_live_threads();
        MarketEndpoints::reset_current();
        CloudFixture::TearDown();
    }
};

QString report(const QString& skin, const QString& page, const std::vector<test::ContrastFinding>& found)
{
    QString text;
    for (const test::ContrastFinding& f : found)
        text += QStringLiteral("%1 / %2 / %3: %4 (needs %5)\n")
                    .arg(skin, page, f.widget)
                    .arg(f.ratio, 0, 'f', 2)
                    .arg(f.needed, 0, 'f', 1);
    return text;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QPushButton* button_named(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text().trimmed() == text && b->isVisible())
            return b;
    return nullptr;
}

// Reads every dialog the window runs and every window it opens beside it,
// each under its title and each tab of it, then closes it. The buttons named
// for a title are pressed first and what they open is read the same way.
class DialogReader {
public:
    DialogReader(QString skin, QString* failures) : skin_(std::move(skin)), failures_(failures)
    {
        set_dialog_answer_hook([this](QDialog& d) {
            read(&d);
            d.reject();
        });
    }
    ~DialogReader() { set_dialog_answer_hook({}); }

    // Runs `open` and reads what it brings up: a modal run through the hook,
    // or a new top-level window (waited for, as some open a turn later).
    void open(const std::function<void()>& open)
    {
        QSet<QWidget*> before;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible())
                before.insert(t);
        const int runs = read_count_;
        open();
        const QDeadlineTimer deadline(3000);
        QList<QWidget*> fresh;
        while (read_count_ == runs && fresh.isEmpty() && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->isVisible() && !before.contains(t) && t->isWindow() && !t->inherits("QMenu"))
                    fresh << t;
        }
        for (QWidget* t : fresh) {
            read(t);
            t->close();
        }
        settle();
    }
    const QStringList& titles() const { return titles_; }
    void press_inside(const QString& title, QStringList buttons) { inside_[title] = std::move(buttons); }

private:
    void read(QWidget* d)
    {
        ++read_count_;
        d->resize(d->size().expandedTo(d->sizeHint()));
        d->show();
        settle();
        const QString title = d->windowTitle();
        titles_ << title;
        *failures_ += report(skin_, title, test::ContrastProbe(d).findings_under(d));
        for (QTabWidget* tabs : d->findChildren<QTabWidget*>())
            for (int i = 1; i < tabs->count() && tabs->isVisible(); ++i) {
                tabs->setCurrentIndex(i);
                settle();
                *failures_ += report(skin_, title + QLatin1Char('/') + tabs->tabText(i),
                                     test::ContrastProbe(d).findings_under(d));
            }
        if (const auto it = inside_.find(title); it != inside_.end())
            for (const QString& name : it->second)
                if (QPushButton* b = button_named(d, name))
                    open([b] { b->click(); });
    }

    QString skin_;
    QString* failures_;
    QStringList titles_;
    std::map<QString, QStringList> inside_;
    int read_count_ = 0;
};

// A grid backtest's result as the engine hands it over: three variants with
// gains and losses, buys and sells, so that the rank table has alternate
// rows and coloured figures, and the trades table its red and green rows.
Json grid_backtest_result()
{
    Json bars = Json::array();
    double close = 10.0;
    for (const long long day : {20250102LL, 20250103LL, 20250106LL}) {
        bars.push_back({{"code", "600519"},
                        {"date", day},
                        {"open", close},
                        {"high", close + 0.5},
                        {"low", close - 0.5},
                        {"close", close + 0.2},
                        {"volume", 1000}});
        close += 0.3;
    }
    const Json per_stock = Json::array({Json{
        {"code", "600519"}, {"bars", bars}, {"chart_bars", bars}, {"trades", Json::array()}, {"no_minute", true}}});
    const auto strategy = [&](double grid_w, double total, double annual) {
        const Json trades = Json::array({
            Json::array({0, "20250102", "600519", "B", 10.0, 100, 1000.0, 5.0, 202501020935, 9000.0, 10000.0, 1000.0}),
            Json::array({1, "20250103", "600519", "S", 10.5, 100, 1050.0, 5.0, 202501031000, 10050.0, 10000.0, 0.0}),
            Json::array({2, "20250106", "600519", "B", 10.2, 100, 1020.0, 5.0, 202501061400, 9030.0, 10000.0, 1020.0}),
        });
        return Json{{"per_stock", per_stock},
                    {"dates", {"20250102", "20250103", "20250106"}},
                    {"equity", {10000.0, 10100.0, 10200.0}},
                    {"cash_series", {9000.0, 10050.0, 9030.0}},
                    {"trades", trades},
                    {"cum_return", {0.0, 1.0, 2.0}},
                    {"total_return", total},
                    {"annual_return", annual},
                    {"sharpe_ratio", -0.5},
                    {"trade_count", 3},
                    {"yearly_dd", Json::array({Json::array({2025, 1.5})})},
                    {"params", {{"grid_w", grid_w}, {"ratio", 50}, {"label", "网格"}}},
                    {"gran", "1d"}};
    };
    return {
        {"type", "grid"},
        {"codes", {"600519"}},
        {"strategies", Json::array({strategy(1.5, 12.3, -3.2), strategy(2.0, -5.0, 4.0), strategy(1.0, 1.0, -1.0)})},
        {"fetch_ms", 100},
        {"compute_ms", 200},
        {"total_ms", 300},
        {"n_strategies", 3}};
}

QAction* action_named(QWidget& w, const QString& text)
{
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST_P(ReadableSkins, EveryPageReadsAgainstWhatIsBehindIt)
{
    const QString skin = QString::fromUtf8(GetParam());
    Json config = builtin_skins().at(GetParam());
    config["current_skin"] = GetParam();
    test::write_bytes(data_file(QStringLiteral("config.json")), QByteArray::fromStdString(config.dump()));

    // The file search leaves the machine's disk out, so that its page is read
    // as an index that has finished, not while a walk of the whole disk runs.
    SearchSettings search;
    search.excluded_dirs = {QStringLiteral("/")};
    _save_search_settings(data_file(QStringLiteral("file_search_settings.json")), search);

    AppFeatures features = make_app_features();
    features.backtest = make_bt_engine_port();
    features.cloud = make_brindle_cloud_port();
    BrindleCalendarApp w(std::move(features));
    // The release that follows the backtest run pages out no process of the
    // machine: the pages look the same either way.
    w.set_working_set_layer(std::make_unique<FakeWorkingSet>());
    w.resize(1600, 1000);
    w.show();
    settle();

    // The status strip with the holiday refresh's failure line, as a refresh
    // that reached no source leaves it.
    w.widgets().holiday_note_label->setText(QStringLiteral("节假日更新失败：未能连接任何节假日数据源"));
    w.widgets().holiday_note_label->show();
    settle();

    QString failures;
    failures += report(skin, QStringLiteral("日历"), test::ContrastProbe(&w).findings_under(&w));

    DialogReader dialogs(skin, &failures);
    // The holiday update settings and a festival's editor open from the festival manager.
    dialogs.press_inside(QStringLiteral("自定义节日管理"), {QStringLiteral("设置"), QStringLiteral("新增")});
    for (const char* item : {"任务管理", "提醒管理", "节日管理", "记事本管理", "样式设置", "快捷键设置"}) {
        QAction* action = action_named(w, QString::fromUtf8(item));
        ASSERT_NE(action, nullptr) << item;
        dialogs.open([action] { action->trigger(); });
    }
    for (QPushButton* add : w.findChildren<QPushButton*>())
        if (add->text().trimmed() == QStringLiteral("新增") && add->isVisible() && add->window() == &w)
            dialogs.open([add] { add->click(); });
    // The account centre, from its menu entry and from the login dot.
    dialogs.open([&w] { w.widgets().member_action->trigger(); });
    dialogs.open([&w] { w.widgets().login_btn->click(); });
    // The timetable's settings, in the timetable view, whose cells show the courses.
    w.widgets().schedule_mode_btn->click();
    settle();
    failures += report(skin, QStringLiteral("课表模式"), test::ContrastProbe(&w).findings_under(&w));
    dialogs.open([&w] { w.widgets().schedule_settings_btn->click(); });
    w.widgets().schedule_mode_btn->click();
    settle();

    w.widgets().tools_toggle_btn->click();
    bool read_backtest = false;
    for (int page = 0; page < w.widgets().tools_stack->count(); ++page) {
        test::click_tool_tab(w, page);
        settle();
        QWidget* shown = w.widgets().tools_stack->widget(page);
        // The result rows are read with a row in them, as a search shows it.
        for (QTableWidget* table : shown->findChildren<QTableWidget*>())
            if (table->rowCount() == 0 && table->columnCount() > 0) {
                table->setRowCount(1);
                for (int c = 0; c < table->columnCount(); ++c)
                    table->setItem(0, c, new QTableWidgetItem(QStringLiteral("示例%1").arg(c)));
            }
        settle();
        // The file search and market pages' own settings dialogs.
        if (QPushButton* settings = page == 1 || page == 2 ? button_named(shown, QStringLiteral("设置")) : nullptr)
            dialogs.open([settings] { settings->click(); });
        // The file management page's folder picker.
        if (QPushButton* browse = button_named(shown, QStringLiteral("浏览")))
            dialogs.open([browse] { browse->click(); });
        // The backtest page is read with a finished run's results on it.
        if (auto* backtest = shown->findChild<BacktestPage*>();
            backtest || (backtest = qobject_cast<BacktestPage*>(shown))) {
            read_backtest = true;
            backtest->_bt_on_done(std::make_shared<Json>(grid_backtest_result()));
            QTableWidget* trades = backtest->widgets().bt_trade_table;
            const QDeadlineTimer filled(5000);
            while (!filled.hasExpired()
                   && (trades->rowCount() < 3 || !trades->item(2, 0) || backtest->widgets().bt_rank->rowCount() < 3))
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            ASSERT_EQ(backtest->widgets().bt_rank->rowCount(), 3);
            ASSERT_TRUE(trades->item(2, 0));
        }
        const test::ContrastProbe probe(&w);
        failures += report(skin, QStringLiteral("工具页%1").arg(page), probe.findings_under(shown));
        if (page == 0)
            failures += report(skin, QStringLiteral("工具栏"), probe.findings_under(w.widgets().tools_left_bar));
        // Each further tab of the page, as the user opens it.
        for (QTabWidget* tabs : shown->findChildren<QTabWidget*>())
            for (int i = 1; i < tabs->count() && tabs->isVisible(); ++i) {
                tabs->setCurrentIndex(i);
                settle();
                failures += report(skin, QStringLiteral("工具页%1/%2").arg(page).arg(tabs->tabText(i)),
                                   test::ContrastProbe(&w).findings_under(tabs->currentWidget()));
            }
    }
    w.close();
    EXPECT_TRUE(read_backtest);
    // Each of these was really opened and read.
    for (const char* title : {"任务管理", "样式设置", "快捷键设置", "新增任务", "新增提醒", "法定假日更新设置",
                              "新增节日", "课表设置", "会员中心", "选择原文件夹"})
        EXPECT_TRUE(dialogs.titles().join(QLatin1Char('|')).contains(QString::fromUtf8(title)))
            << title << " not among " << dialogs.titles().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BuiltinSkins, ReadableSkins,
                         ::testing::Values("默认皮肤", "暗黑皮肤", "清新绿皮肤", "海洋蓝皮肤", "暖阳皮肤", "水晶皮肤"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::to_string(info.index); });

} // namespace
} // namespace brindle

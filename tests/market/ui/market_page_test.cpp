// The quote page offscreen with scripted fetch functions: construction,
// search and add, quotes in the table, failures, sorting, pinning, removal,
// refresh gating and the column pass.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "Calendar/core/live_threads.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "market/ui/market_chart_window.h"
#include "market/market_columns.h"
#include "market/ui/market_chart_window.h"
#include "market/ui/market_page.h"
#include "held_calls.h"
#include "market_page_idle.h"
#include "support/temp_data_dir.h"

namespace brindle {
namespace {

struct FakeFetch {
    std::mutex m;
    std::vector<QStringList> quote_calls;
    std::atomic<bool> fail{false};
    std::map<QString, QuoteRecord> answers;
    testmarket::HeldCalls quote_requests;

    MarketFetchFunctions functions()
    {
        MarketFetchFunctions f;
        f.quotes = [this](const QStringList& keys) {
            quote_requests.enter();
            std::lock_guard lock(m);
            quote_calls.push_back(keys);
            if (fail)
                throw std::runtime_error("所有行情数据源均不可用（腾讯 / 东方财富 / 新浪）");
            QuoteMap out;
            for (const QString& k : keys)
                if (answers.count(k))
                    out[k] = answers[k];
            return out;
        };
        f.search = [](const QString& kw) {
            std::vector<SearchHit> hits = {{"nf_IF0", "IF0", "沪深300股指连续", "nf"},
                                           {"sz000001", "000001", "平安银行", "sz"}};
            if (kw == "none")
                hits.clear();
            return hits;
        };
        f.minute = [](const QString&) -> std::optional<IntradaySeries> {
            IntradaySeries s;
            s.pre = 10;
            s.pts = {{"0930", 10, 1, 1}, {"0931", 10.5, 2, 2}, {"0932", 10.2, 3, 3}};
            return s;
        };
        f.kline = [](const QString&) -> std::optional<KlineRows> { return std::nullopt; };
        f.wall_now = [] { return 1.0; };
        return f;
    }
    int calls()
    {
        std::lock_guard lock(m);
        return static_cast<int>(quote_calls.size());
    }
};

QuoteRecord quote(const QString& name, const QString& price, const QString& pct)
{
    return {name, "", price, "0.10", pct, "1.00", "0.90", false};
}

class MarketPageTest : public ::testing::Test {
protected:
    std::unique_ptr<MarketPage> make(const QDateTime& now)
    {
        MarketPageHost host;
        host.data_dir = data_.path();
        host.now = [now] { return now; };
        host.fetch = fake_.functions();
        auto page = std::make_unique<MarketPage>(host);
        page->resize(900, 500);
        return page;
    }
    // Four stocks "a" to "d" with their quotes in: prices 10, 1234.5, a
    // suspension and 5, changes 1.23%, none, -2.00 and 1.23.
    std::unique_ptr<MarketPage> make_four_quoted()
    {
        fake_.answers = {{"a", quote("A", "10.00", "1.23%")},
                         {"b", quote("B", "1,234.50", "--")},
                         {"c", quote("C", "停牌", "-2.00")},
                         {"d", quote("D", "5.00", "1.23")}};
        auto page = make(evening_);
        for (const char* k : {"a", "b", "c", "d"})
            page->add_watch(k, k, k);
        // One quote request at a time: the adds after the first found it
        // pending. The callers check that all four arrived.
        if (QTest::qWaitFor([&] { return page->quotes().size() == 1; }, 5000)) {
            page->refresh(true);
            [[maybe_unused]] const bool all = QTest::qWaitFor([&] { return page->quotes().size() == 4; }, 5000);
        }
        return page;
    }
    const QDateTime trading_{QDate(2025, 9, 29), QTime(10, 0)};
    const QDateTime evening_{QDate(2025, 9, 29), QTime(20, 0)};
    test::TempDataDir data_;
    FakeFetch fake_;
};

TEST_F(MarketPageTest, ConstructionWithoutFileRequestsNothing)
{
    auto page = make(trading_);
    EXPECT_EQ(page->status_text(), "自动刷新：开市每 5 秒");
    EXPECT_EQ(page->table()->rowCount(), 0);
    EXPECT_TRUE(page->refresh_timer()->isActive());
    EXPECT_EQ(page->refresh_timer()->interval(), 5000);
    ASSERT_TRUE(testmarket::market_page_settled(*page));
    EXPECT_EQ(fake_.calls(), 0);
    EXPECT_EQ(page->table()->horizontalHeaderItem(0)->text(), "置顶");
    EXPECT_EQ(page->table()->horizontalHeaderItem(9)->text(), "删除");
    EXPECT_EQ(page->table()->horizontalHeaderItem(4)->text(), "现价");
    EXPECT_EQ(make(evening_)->status_text(), "自动刷新：休市中（保持最新）");
}

// Counts the threads started while it lives.
class ThreadStarts {
public:
    ThreadStarts()
    {
        LiveThreadGateHooks hooks;
        hooks.started = [this](QThread*) { ++count_; };
        _set_live_thread_gate_hooks(std::move(hooks));
    }
    ~ThreadStarts() { _set_live_thread_gate_hooks({}); }
    Q_DISABLE_COPY_MOVE(ThreadStarts)
    int count() const { return count_; }

private:
    std::atomic<int> count_{0};
};

TEST_F(MarketPageTest, AStopOfAPageThatNeverFetchedStartsNothing)
{
    auto page = make(trading_);
    ASSERT_TRUE(testmarket::market_page_settled(*page));
    const ThreadStarts starts;
    EXPECT_TRUE(page->stop_workers(0));
    EXPECT_FALSE(page->refresh_timer()->isActive());
    EXPECT_TRUE(page->workers().empty());
    EXPECT_FALSE(page->chart_worker());
    EXPECT_FALSE(page->chart_window()->worker());
    page.reset();
    EXPECT_EQ(starts.count(), 0);
}

TEST_F(MarketPageTest, AStopLetsGoOfEveryWorkerAndDeletesEachOnceWhenItHasEnded)
{
    fake_.answers["a"] = quote("A", "10.00", "1.23%");
    auto page = make(evening_);
    fake_.quote_requests.set_held(true);
    page->add_watch("a", "a", "a");
    fake_.quote_requests.wait_entered(1);
    page->search_edit()->setText("平安");
    page->do_search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->search_list()->count() == 2; }, 30000));
    struct Watched {
        QPointer<QThread> thread;
        std::unique_ptr<QSignalSpy> destroyed;
    };
    std::vector<Watched> watched;
    for (const StoppableWorker& w : page->workers())
        watched.push_back({w.thread, std::make_unique<QSignalSpy>(w.thread, &QObject::destroyed)});
    ASSERT_GE(watched.size(), 2u); // the quotes held, the search's ended
    // Long enough for the idle ones to end even on a loaded machine.
    EXPECT_FALSE(page->stop_workers(2000));
    EXPECT_TRUE(page->workers().empty());
    int still_running = 0;
    for (const Watched& w : watched) {
        if (w.thread) {
            ++still_running; // never destroyed while it runs
            EXPECT_TRUE(w.thread->isRunning());
            EXPECT_EQ(w.destroyed->count(), 0);
        } else {
            EXPECT_EQ(w.destroyed->count(), 1);
        }
    }
    EXPECT_EQ(still_running, 1);
    fake_.quote_requests.set_held(false);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(watched.begin(), watched.end(), [](const Watched& w) { return !w.thread; }); },
        30000));
    // Neither the page's end nor the deferred deletions delete any again.
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const Watched& w : watched)
        EXPECT_EQ(w.destroyed->count(), 1);
}

TEST_F(MarketPageTest, SearchAddQuotesAndNoWidgetsOnRefresh)
{
    fake_.answers["sz000001"] = quote("平安银行", "11.20", "1.23");
    fake_.answers["nf_IF0"] = quote("沪深300", "3950.00", "-0.50");
    auto page = make(trading_);
    page->search_edit()->setText("平安");
    page->do_search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->search_list()->count() == 2; }, 5000));
    EXPECT_EQ(page->search_list()->item(1)->text(), "平安银行  000001  (SZ)");
    EXPECT_EQ(page->search_list()->item(0)->text(), "沪深300股指连续  IF0  (NF)");

    emit page->search_list()->itemClicked(page->search_list()->item(1));
    EXPECT_TRUE(page->search_list()->isHidden());
    EXPECT_TRUE(page->search_edit()->text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->table()->item(0, 4) && page->table()->item(0, 4)->text() == "11.20"; }, 5000));
    EXPECT_EQ(page->table()->item(0, 1)->text(), "平安银行");
    EXPECT_EQ(page->table()->item(0, 5)->foreground().color(), QColor("#e53935"));
    EXPECT_TRUE(QFile::exists(data_.file("market_watchlist.json")));

    page->add_watch("nf_IF0", "沪深300股指连续", "IF0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->quotes().size() == 2; }, 5000));
    ASSERT_TRUE(testmarket::market_page_settled(*page));
    const int made = page->widgets_created();
    page->add_watch("sz000001", "", "");
    EXPECT_EQ(page->status_text(), "已在自选股中：sz000001");

    // A quote refresh rewrites texts only.
    const int calls = fake_.calls();
    page->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake_.calls() > calls; }, 5000));
    ASSERT_TRUE(testmarket::market_page_settled(*page));
    EXPECT_EQ(page->widgets_created(), made);
    EXPECT_TRUE(page->status_text().startsWith("行情已更新 "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->sparks().empty(); }, 5000));
    page->render();
    auto* curve = qobject_cast<QLabel*>(page->table()->cellWidget(0, 2));
    ASSERT_TRUE(curve);
    EXPECT_FALSE(curve->pixmap().isNull());

    // A wider page widens the curve column and the curve follows it.
    page->show();
    const int before = page->table()->columnWidth(2);
    page->resize(1400, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->table()->columnWidth(2) != before; }, 2000));
    const qreal dpr = curve->pixmap().devicePixelRatio();
    (void)QTest::qWaitFor(
        [&] { return qRound(curve->pixmap().width() / dpr) == std::max(8, page->table()->columnWidth(2) - 4); }, 2000);
    EXPECT_EQ(qRound(curve->pixmap().width() / dpr), std::max(8, page->table()->columnWidth(2) - 4));
}

TEST_F(MarketPageTest, FailureKeepsTheLastQuotes)
{
    fake_.answers["sh600519"] = quote("贵州茅台", "1700.00", "0.10");
    auto page = make(trading_);
    page->add_watch("sh600519", "贵州茅台", "600519");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->quotes().size() == 1; }, 5000));
    fake_.fail = true;
    page->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->status_text().startsWith("获取失败："); }, 5000));
    EXPECT_EQ(page->status_text(), "获取失败：所有行情数据源均不可用（腾讯 / 东方财富 / 新浪）");
    EXPECT_EQ(page->table()->item(0, 4)->text(), "1700.00");
}

TEST_F(MarketPageTest, OffHoursRefreshAsksNoQuotesAndReloadKeepsTheList)
{
    {
        auto page = make(evening_);
        page->add_watch("sh600519", "贵州茅台", "600519"); // forced: one request
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake_.calls() == 1; }, 5000));
        ASSERT_TRUE(testmarket::market_page_settled(*page));
        page->refresh();
        ASSERT_TRUE(testmarket::market_page_settled(*page));
        EXPECT_EQ(fake_.calls(), 1);
        EXPECT_EQ(page->status_text(), "休市中（保持最新数据）");
    }
    auto again = make(evening_);
    ASSERT_EQ(again->watch().size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake_.calls() == 2; }, 5000)) << "construction forces one request";
}

// A click on a header sorts by that column and shows its arrow; the selected
// stock stays selected wherever the new order puts it.
TEST_F(MarketPageTest, SortArrowAndSelectionFollowTheSort)
{
    auto page = make_four_quoted();
    ASSERT_EQ(page->quotes().size(), 4u);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    page->render();
    QTableWidget* table = page->table();
    QHeaderView* header = table->horizontalHeader();
    EXPECT_FALSE(header->isSortIndicatorShown()) << "no arrow before the first sort";
    table->selectRow(0); // "a", first in list order
    auto click_header = [&](int column) {
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        page->render();
    };
    auto selected = [&] {
        QStringList keys;
        for (const QModelIndex& index : table->selectionModel()->selectedRows())
            keys << page->ordered()[static_cast<size_t>(index.row())].key;
        return keys;
    };
    struct Step {
        int column;
        int arrow_column;
        Qt::SortOrder order;
        int selected_row;
    };
    // Price descending (b a d c), then ascending (c d a b), then the curve
    // column, which does not sort: the arrow stays where the order came from.
    for (const Step& step : {Step{4, 4, Qt::DescendingOrder, 1}, Step{4, 4, Qt::AscendingOrder, 2},
                             Step{2, 4, Qt::AscendingOrder, 2}, Step{1, 1, Qt::AscendingOrder, 0}}) {
        SCOPED_TRACE(step.column);
        click_header(step.column);
        EXPECT_TRUE(header->isSortIndicatorShown());
        EXPECT_EQ(header->sortIndicatorSection(), step.arrow_column);
        EXPECT_EQ(header->sortIndicatorOrder(), step.order);
        EXPECT_EQ(selected(), QStringList{"a"});
        EXPECT_EQ(table->currentRow(), step.selected_row);
    }
    // Removing the selected stock leaves no row selected.
    page->remove("a");
    page->render();
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(MarketPageTest, SortingPinningAndRemoval)
{
    auto page = make_four_quoted();
    ASSERT_EQ(page->quotes().size(), 4u);
    auto order = [&] {
        QStringList keys;
        for (const WatchItem& w : page->ordered())
            keys << w.key;
        return keys;
    };
    page->on_header_clicked(4);
    page->render();
    EXPECT_EQ(order(), (QStringList{"b", "a", "d", "c"}));
    page->on_header_clicked(4);
    page->render();
    EXPECT_EQ(order(), (QStringList{"c", "d", "a", "b"}));
    page->on_header_clicked(5);
    page->render();
    EXPECT_EQ(order(), (QStringList{"a", "d", "b", "c"})) << "equal keys keep list order; -- reads as 0";
    page->on_header_clicked(2);
    page->render();
    EXPECT_EQ(order(), (QStringList{"a", "d", "b", "c"}));

    const int made = page->widgets_created();
    page->on_cell_clicked(3, 0); // pin "c"
    page->render();
    EXPECT_EQ(order(), (QStringList{"c", "a", "d", "b"}));
    EXPECT_EQ(page->widgets_created(), made) << "pinning reorders without a rebuild";
    auto button = [&](int r, int c) { return qobject_cast<QPushButton*>(page->table()->cellWidget(r, c)); };
    auto button_text = [&](int r, int c) { return button(r, c)->text(); };
    auto shows_pin = [&](int r) { return !button(r, 0)->icon().isNull(); };
    EXPECT_TRUE(shows_pin(0)) << "a pinned row shows its pin";
    EXPECT_EQ(button(0, 0)->iconSize(), QSize(18, 18));
    EXPECT_FALSE(shows_pin(1));
    EXPECT_TRUE(button_text(1, 9).isEmpty());
    page->on_cell_entered(1, 4);
    EXPECT_TRUE(shows_pin(1));
    EXPECT_FALSE(button_text(1, 9).isEmpty());
    EXPECT_TRUE(button_text(2, 9).isEmpty());

    page->on_cell_clicked(1, 9); // delete "a"
    page->render();
    EXPECT_EQ(order(), (QStringList{"c", "d", "b"}));
    EXPECT_FALSE(page->row_watch(3));
    EXPECT_FALSE(page->row_watch(-1));
}

TEST_F(MarketPageTest, ImportAndExport)
{
    auto page = make(evening_);
    page->export_to(data_.file("empty.txt"));
    EXPECT_EQ(page->status_text(), "已导出 0 只到 empty.txt");
    EXPECT_TRUE(test::read_bytes(data_.file("empty.txt")).isEmpty());

    test::write_bytes(data_.file("in.txt"), "600519, 000001；sh601398 贵州茅台\n600519;if2406，，x\n");
    page->import_from(data_.file("in.txt"));
    EXPECT_EQ(page->status_text(), "已导入 4 只。");
    QStringList keys;
    for (const WatchItem& w : page->watch())
        keys << w.key;
    EXPECT_EQ(keys, (QStringList{"sh600519", "sz000001", "sh601398", "nf_IF2406"}));
    EXPECT_TRUE(page->watch()[0].name.isEmpty());

    page->on_header_clicked(1); // a sorted table still exports in list order
    page->render();
    page->export_to(data_.file("out.txt"));
    EXPECT_EQ(page->status_text(), "已导出 4 只到 out.txt");
    EXPECT_EQ(test::read_bytes(data_.file("out.txt")), "sh600519\nsz000001\nsh601398\nnf_IF2406\n");
    page->import_from(data_.file("out.txt"));
    EXPECT_EQ(page->status_text(), "已导入 0 只。");

    page->import_from(data_.file("missing.txt"));
    EXPECT_TRUE(page->status_text().startsWith("读取失败：")) << page->status_text().toStdString();
    test::write_bytes(data_.file("latin.txt"),
                      "\xff\xfe"
                      "600000");
    page->import_from(data_.file("latin.txt"));
    EXPECT_TRUE(page->status_text().startsWith("读取失败："));
    EXPECT_EQ(page->watch().size(), 4u);
    page->export_to(data_.path() + "/no/such/folder/x.txt");
    EXPECT_TRUE(page->status_text().startsWith("导出失败："));
}

TEST_F(MarketPageTest, ParkDropsChartCachesAndStopsRefreshResumeRestoresThem)
{
    fake_.answers["sz000001"] = quote("平安银行", "11.20", "1.23");
    auto page = make(trading_);
    page->add_watch("sz000001", "平安银行", "000001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->sparks().empty(); }, 5000));
    page->render();
    auto* curve = qobject_cast<QLabel*>(page->table()->cellWidget(0, 2));
    ASSERT_TRUE(curve);
    ASSERT_FALSE(curve->pixmap().isNull());
    ASSERT_TRUE(page->refresh_timer()->isActive());

    page->park();
    EXPECT_TRUE(page->parked());
    EXPECT_FALSE(page->refresh_timer()->isActive());
    EXPECT_TRUE(page->sparks().empty());
    EXPECT_TRUE(curve->pixmap().isNull());
    // Redrawing while parked fetches no charts.
    page->render();
    ASSERT_TRUE(testmarket::market_page_settled(*page));
    EXPECT_TRUE(page->sparks().empty());
    page->park(); // nothing more to do
    EXPECT_FALSE(page->refresh_timer()->isActive());

    const int calls = fake_.calls();
    page->on_show();
    EXPECT_FALSE(page->parked());
    EXPECT_TRUE(page->refresh_timer()->isActive());
    EXPECT_EQ(page->refresh_timer()->interval(), 5000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->sparks().empty() && fake_.calls() > calls; }, 5000));

    // A refresh switched off before parking stays off after resuming.
    page->toggle_auto(0);
    page->park();
    page->resume();
    EXPECT_FALSE(page->refresh_timer()->isActive());
    page->resume(); // not parked: nothing happens
    EXPECT_FALSE(page->refresh_timer()->isActive());
}

// The main window's deferral queue as the page sees it: one pending call
// per key, run when the test says so.
struct FakeDefer {
    std::map<QString, std::pair<double, std::function<void()>>> pending;
    std::map<QString, int> scheduled;

    std::function<void(double, std::function<void()>, const QString&)> function()
    {
        return [this](double ms, std::function<void()> fn, const QString& key) {
            pending[key] = {ms, std::move(fn)};
            ++scheduled[key];
        };
    }
    bool run(const QString& key)
    {
        const auto found = pending.find(key);
        if (found == pending.end())
            return false;
        auto fn = std::move(found->second.second);
        pending.erase(found);
        fn();
        return true;
    }
};

TEST_F(MarketPageTest, RenderRequestsOfOneTurnGiveOnePassUnderOneKey)
{
    FakeDefer defer;
    MarketPageHost host;
    host.data_dir = data_.path();
    host.now = [this] { return evening_; };
    host.fetch = fake_.functions();
    host.defer = defer.function();
    MarketPage page(host);
    page.add_watch("sz000001", "平安银行", "000001");
    page.add_watch("sh600519", "贵州茅台", "600519");
    page.toggle_pin("sh600519");
    EXPECT_EQ(page.table()->rowCount(), 0) << "nothing rendered before the deferred pass";
    ASSERT_EQ(defer.pending.count("market_render"), 1u);
    EXPECT_EQ(defer.pending["market_render"].first, 0.0);
    EXPECT_EQ(defer.scheduled["market_render"], 3);
    ASSERT_TRUE(defer.run("market_render"));
    ASSERT_EQ(page.table()->rowCount(), 2);
    EXPECT_EQ(page.row_watch(0)->key, "sh600519");
}

TEST_F(MarketPageTest, MissingSparklinesAreRetriedThreeTimesThenLeftAlone)
{
    test::write_bytes(data_.file("market_watchlist.json"),
                      R"([{"key":"sz000001","name":"平安银行","code":"000001","pinned":false},
                          {"key":"sz000002","name":"万科A","code":"000002","pinned":false},
                          {"key":"sh600519","name":"贵州茅台","code":"600519","pinned":false}])");
    std::atomic<int> asked_000002{0};
    std::atomic<int> asked_600519{0};
    FakeDefer defer;
    MarketPageHost host;
    host.data_dir = data_.path();
    host.now = [this] { return evening_; };
    host.fetch = fake_.functions();
    const auto series = host.fetch.minute;
    host.fetch.minute = [&, series](const QString& key) -> std::optional<IntradaySeries> {
        if (key == "sz000002") {
            ++asked_000002;
            return std::nullopt;
        }
        if (key == "sh600519") {
            ++asked_600519;
            return std::nullopt;
        }
        return series(key);
    };
    host.defer = defer.function();
    MarketPage page(host);
    const auto retry_scheduled = [&](int n) {
        return QTest::qWaitFor([&] { return defer.scheduled["market_spark_retry"] == n; }, 5000);
    };
    ASSERT_TRUE(retry_scheduled(1));
    EXPECT_EQ(defer.pending["market_spark_retry"].first, 5000.0);
    EXPECT_EQ(page.sparks().count("sz000001"), 1u);
    EXPECT_EQ(asked_000002, 1);

    // A code that left the list meanwhile is not asked again.
    page.remove("sh600519");
    ASSERT_TRUE(defer.run("market_spark_retry"));
    ASSERT_TRUE(retry_scheduled(2));
    EXPECT_EQ(asked_000002, 2);
    EXPECT_EQ(asked_600519, 1);
    ASSERT_TRUE(defer.run("market_spark_retry"));
    ASSERT_TRUE(retry_scheduled(3));
    ASSERT_TRUE(defer.run("market_spark_retry"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked_000002 == 4; }, 5000));
    ASSERT_TRUE(testmarket::market_page_settled(page)); // the last answer: it must schedule nothing more
    EXPECT_EQ(defer.scheduled["market_spark_retry"], 3);
    EXPECT_EQ(defer.pending.count("market_spark_retry"), 0u);

    // Parking resets the run; a retry that finds the page parked asks nothing.
    page.park();
    page.resume();
    ASSERT_TRUE(retry_scheduled(4));
    const int before = asked_000002;
    page.park();
    ASSERT_TRUE(defer.run("market_spark_retry"));
    ASSERT_TRUE(testmarket::market_page_settled(page));
    EXPECT_EQ(asked_000002, before);
}

TEST_F(MarketPageTest, SettingsDialogOpensOncePerDoubleClickAndAppliesOnAccept)
{
    FakeDefer defer;
    MarketPageHost host;
    host.data_dir = data_.path();
    host.now = [this] { return evening_; };
    host.fetch = fake_.functions();
    host.defer = defer.function();
    auto page = std::make_unique<MarketPage>(host);
    QPushButton* button = nullptr;
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == "设置")
            button = b;
    ASSERT_TRUE(button && button->text() == "设置");

    int dialogs = 0;
    QStringList unticked;
    QString period;
    set_dialog_answer_hook([&](QDialog& dialog) {
        ++dialogs;
        EXPECT_EQ(dialog.windowTitle(), "Market 设置");
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
            if (!box->isChecked())
                unticked << box->text();
            if (box->text() == "换手")
                box->setChecked(false);
        }
        auto* combo = dialog.findChild<QComboBox*>();
        period = combo->currentText();
        combo->setCurrentIndex(2);
        dialog.accept();
    });
    button->click();
    button->click();
    EXPECT_EQ(dialogs, 0) << "never built inside the click";
    EXPECT_EQ(defer.scheduled["market_settings"], 1);
    ASSERT_TRUE(defer.run("market_settings"));
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(unticked.isEmpty()) << unticked.join(",").toStdString();
    EXPECT_EQ(period, "5秒");
    EXPECT_TRUE(page->table()->isColumnHidden(7));
    EXPECT_EQ(page->refresh_timer()->interval(), 10000);
    EXPECT_EQ(page->status_text(), "设置已保存");
    EXPECT_EQ(page->settings()["cols_visible"]["7"], false);
    EXPECT_EQ(page->settings()["interval"], 2);

    // Once closed, the next click opens it again; a failed write is shown
    // and the choices still apply.
    QFile::remove(data_.file("market_settings.json"));
    ASSERT_TRUE(QDir(data_.path()).mkdir("market_settings.json"));
    button->click();
    ASSERT_TRUE(defer.run("market_settings"));
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(page->status_text().startsWith("设置保存失败：")) << page->status_text().toStdString();
    EXPECT_TRUE(page->table()->isColumnHidden(7));
    ASSERT_TRUE(QDir(data_.path()).rmdir("market_settings.json"));

    // Cancel stores nothing; an accepted dialog's choices survive a restart.
    set_dialog_answer_hook([&](QDialog& dialog) {
        dialog.findChild<QComboBox*>()->setCurrentIndex(4);
        dialog.reject();
    });
    button->click();
    ASSERT_TRUE(defer.run("market_settings"));
    EXPECT_EQ(page->settings()["interval"], 2);
    set_dialog_answer_hook([](QDialog& dialog) { dialog.accept(); });
    button->click();
    ASSERT_TRUE(defer.run("market_settings"));
    set_dialog_answer_hook({});
    page.reset();
    MarketPage again(host);
    EXPECT_TRUE(again.table()->isColumnHidden(7));
    EXPECT_EQ(again.settings()["interval"], 2);
}

// The column pass's widths are the table's: the pin and delete columns at
// 30 px, the columns together as wide as the viewport, and the hovered row's
// delete button whole inside it, in a window of 1200 px or maximised at 1366.
TEST_F(MarketPageTest, ColumnsFillTheTableWithTheDeleteButtonsInside)
{
    auto page = make_four_quoted();
    ASSERT_EQ(page->quotes().size(), 4u);
    ASSERT_TRUE(testmarket::market_page_settled(*page));
    // A font whose widest glyph is wider than the fixed columns: a header
    // section is no narrower than that unless the table says so.
    QHeaderView* header = page->table()->horizontalHeader();
    QFont wide = header->font();
    wide.setPointSize(18);
    header->setFont(wide);
    ASSERT_GT(header->fontMetrics().maxWidth(), 30);
    page->show();
    QTableWidget* table = page->table();
    for (const int width : {1200, 1366}) {
        SCOPED_TRACE(width);
        page->resize(width, 500);
        const auto visible_sum = [table] {
            int sum = 0;
            for (int c = 0; c < table->columnCount(); ++c)
                if (!table->isColumnHidden(c))
                    sum += table->columnWidth(c);
            return sum;
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return table->viewport()->width() > width / 2 && visible_sum() == table->viewport()->width(); },
            2000))
            << visible_sum() << " of " << table->viewport()->width();
        EXPECT_EQ(table->columnWidth(0), 30);
        EXPECT_EQ(table->columnWidth(9), 30);
        for (int row = 0; row < table->rowCount(); ++row) {
            page->on_cell_entered(row, 3);
            auto* del = qobject_cast<QPushButton*>(table->cellWidget(row, 9));
            ASSERT_TRUE(del);
            EXPECT_EQ(del->text(), QStringLiteral("×")) << row;
            const QRect on_viewport(del->mapTo(table->viewport(), QPoint(0, 0)), del->size());
            EXPECT_TRUE(table->viewport()->rect().contains(on_viewport)) << row;
        }
    }
}

TEST(MarketColumns, WidthTable)
{
    std::array<bool, MARKET_COLUMNS> all;
    all.fill(true);
    const auto w800 = market_column_widths(800, all);
    EXPECT_EQ(w800.at(0), 30);
    EXPECT_EQ(w800.at(9), 30);
    EXPECT_EQ(w800.at(2), 148);
    for (int c : {1, 3, 4, 5, 6, 7})
        EXPECT_EQ(w800.at(c), 84) << c;
    EXPECT_EQ(w800.at(8), 88);

    std::array<bool, MARKET_COLUMNS> two{};
    two[1] = two[5] = true;
    const auto w301 = market_column_widths(301, two);
    EXPECT_EQ(w301.size(), 2u);
    EXPECT_EQ(w301.at(1), 150);
    EXPECT_EQ(w301.at(5), 151);

    const auto w70 = market_column_widths(70, all);
    EXPECT_EQ(w70.at(2), 2);
    EXPECT_EQ(w70.at(1), 1);
    EXPECT_EQ(w70.at(8), 2);
    const auto w64 = market_column_widths(64, all);
    EXPECT_EQ(w64.at(2), 0);
    EXPECT_EQ(w64.at(8), 1);
    const auto w60 = market_column_widths(60, all);
    EXPECT_EQ(w60.size(), 2u);
    EXPECT_TRUE(market_column_widths(0, all).empty());
}

TEST_F(MarketPageTest, RestingOnANameOpensKlinesAndLeavingHidesTheChart)
{
    MarketPageHost host;
    host.data_dir = data_.path();
    host.now = [this] { return evening_; };
    host.fetch = fake_.functions();
    std::atomic<int> kline_calls{0};
    host.chart_fetch.minute = [](const QString&) { return std::optional<IntradaySeries>(); };
    host.chart_fetch.kline = [&](const QString& code, int count, const QString& period) {
        ++kline_calls;
        EXPECT_EQ(code, "sz000001");
        EXPECT_EQ(count, 300);
        EXPECT_EQ(period, "day");
        return std::optional<KlineRows>(KlineRows{{"2025-09-26", 10, 10.5, 10.8, 9.9, 1000}});
    };
    MarketPage page(host);
    page.resize(900, 500);
    page.add_watch("sz000001", "平安银行", "000001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.table()->rowCount() == 1; }, 2000));
    MarketChartWindow* chart = page.chart_window();
    ASSERT_TRUE(chart);
    page.on_cell_entered(0, 1);
    EXPECT_FALSE(chart->isVisible()); // not before a full second of rest
    EXPECT_TRUE(page.chart_show_timer()->isActive());
    EXPECT_EQ(page.chart_show_timer()->interval(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->isVisible(); }, 5000));
    EXPECT_EQ(chart->mode(), "kline");
    EXPECT_EQ(chart->code(), "sz000001");
    ASSERT_TRUE(QTest::qWaitFor([&] { return kline_calls == 1 && chart->kl_layout(); }, 5000));
    // The page here is its own main window: resizing it re-centres the chart
    // at 90 % of its size.
    page.show();
    page.setGeometry(20, 16, 760, 560);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart->size() == QSize(684, 504); }, 2000));
    EXPECT_LE((chart->geometry().center() - page.geometry().center()).manhattanLength(), 2);
    page.on_cell_entered(0, 4); // a cell without a chart
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->isVisible(); }, 2000));
    EXPECT_TRUE(page.stop_workers(5000));
}

} // namespace
} // namespace brindle

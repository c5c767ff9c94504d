// The backtest page's run control against a scripted engine: run and stop
// without waiting, stale runs dropped, failures, progress, the release of a
// run's minute detail and the memory tool after it; the data-source switch
// and its reachability note.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_page.h"
#include "Calendar/backtest/bt_result_views.h"
#include "Calendar/core/crash_log.h"
#include "bt_core/bar_client.h"
#include "bt_core/request_values.h"
#include "support/temp_data_dir.h"

namespace brindle {
namespace {

// Records what the page sets on its client.
class RecordingClient : public bt::BarClient {
public:
    bt::BarList get_one(const std::string&, const std::string&, const std::string&, const std::string&,
                        const std::optional<std::string>&, const bt::BarFields&, bool) override
    {
        return {};
    }
    std::optional<std::string> last_source() const override { return std::nullopt; }
    bool synthetic_fallback() const override { return synthetic_; }
    void set_synthetic_fallback(bool on) override { synthetic_ = on; }
    bool online_fallback() const override { return online_; }
    void set_online_fallback(bool on) override { online_ = on; }
    bool force_minute() const override { return force_; }
    void set_force_minute(bool on) override { force_ = on; }
    bool prefer_tickvault() const override { return true; }
    std::string source_tag() const override { return tag_; }
    void set_fq(const std::string&) override { }
    void reset_source_stats() override { ++resets_; }
    void set_base(const std::optional<std::string>& h, std::optional<int> p,
                  const std::optional<std::string>& t) override
    {
        host_ = h.value_or(host_);
        port_ = p.value_or(port_);
        tag_ = t.value_or(tag_);
    }
    std::pair<bool, std::string> check_reachable(double) override { return {true, {}}; }
    std::vector<bt::SourceBreakdownRow> source_breakdown() const override { return rows_; }

    std::atomic<bool> synthetic_{true}, online_{false}, force_{false};
    std::string host_, tag_;
    int port_ = 0;
    std::atomic<int> resets_{0};
    std::vector<bt::SourceBreakdownRow> rows_;
};

// An engine the test steers: it reports progress, then blocks until the run
// is stopped or the test releases it, then answers or throws.
struct ScriptedEngine {
    enum class Answer { Result, Throw, ThrowEnglish };
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    bool stubborn = false; // reaches no checkpoint until released
    bool blocked = false;
    int calls = 0;
    Answer answer = Answer::Result;
    Json result;
    double progress = 0.29;

    BtEngineCall call()
    {
        return [this](const Json&, bt::BarClient*, const bt::ProgressCallback& progress_cb,
                      const std::function<bool()>& should_stop) -> Json {
            progress_cb(progress, "模拟进度");
            std::unique_lock<std::mutex> lock(m);
            ++calls;
            blocked = true;
            while (!released && (stubborn || !should_stop()))
                cv.wait_for(lock, std::chrono::milliseconds(5));
            blocked = false;
            if (answer == Answer::Throw)
                throw bt::BacktestRequestError("回测参数无效：capital 不是有效数字");
            if (answer == Answer::ThrowEnglish)
                throw std::runtime_error("vector index out of range");
            return result;
        };
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        cv.notify_all();
    }
    bool is_blocked()
    {
        std::lock_guard<std::mutex> lock(m);
        return blocked;
    }
};

Json grid_result()
{
    Json intraday = {{"20250102", Json::array({Json{{"date", 202501020931}}})}};
    Json ps = {{"code", "000001"}, {"bars", Json::array()}, {"intraday", intraday}};
    Json strategy = {{"params", Json::object()}, {"per_stock", Json::array({ps, ps})}};
    return {{"type", "grid"},    {"codes", {"000001"}}, {"strategies", Json::array({strategy, strategy})},
            {"fetch_ms", 15260}, {"compute_ms", 0},     {"total_ms", 15260},
            {"n_strategies", 12}};
}

class BtPageRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.config_get = [this](const std::string& key, const Json& fallback) {
            return config_.contains(key) ? config_[key] : fallback;
        };
        host_.config_set = [this](const std::string& key, const Json& value, std::function<void(std::exception_ptr)>) {
            config_[key] = value;
        };
        host_.defer = [this](double ms, std::function<void()> fn, const QString& key) {
            deferred_.push_back({ms, key, std::move(fn)});
        };
        host_.defer_pending = [this](const QString& key) {
            for (const auto& d : deferred_)
                if (d.key == key)
                    return true;
            return false;
        };
        host_.closing = [] { return false; };
        host_.engine = engine_.call();
        host_.make_client = [this] { return client_; };
        host_.mem_release = [this](std::function<void(std::pair<int, int>)> done) {
            ++mem_runs_;
            QTimer::singleShot(0, [done = std::move(done)] { done({3, 4}); });
        };
        host_.mem_release_status = [this] { return &mem_label_; };
        host_.check_reachable = [](const QString&, int) { return std::pair<bool, std::string>{true, {}}; };
        host_.local_port = 1;
    }
    void TearDown() override
    {
        engine_.release();
        if (page_)
            page_->stop_run_and_wait(5000);
        page_.reset();
    }
    BacktestPage& make_page()
    {
        page_ = std::make_unique<BacktestPage>(host_);
        w_ = page_->widgets();
        // The window's turns that put the result tabs in place, one at a time.
        for (auto it = deferred_.begin(); it != deferred_.end(); it = deferred_.begin()) {
            while (it != deferred_.end() && it->key != QStringLiteral("bt_place_tabs"))
                ++it;
            if (it == deferred_.end())
                break;
            const auto place = std::move(it->fn);
            deferred_.erase(it);
            place();
        }
        return *page_;
    }
    // Waits for every started run's thread to end and its signals to land.
    void settle()
    {
        engine_.release();
        page_->stop_run_and_wait(5000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    struct Deferred {
        double ms;
        QString key;
        std::function<void()> fn;
    };
    test::TempDataDir data_;
    Json config_ = Json::object();
    std::vector<Deferred> deferred_;
    ScriptedEngine engine_;
    std::shared_ptr<RecordingClient> client_ = std::make_shared<RecordingClient>();
    int mem_runs_ = 0;
    QLabel mem_label_;
    BacktestPageHost host_;
    std::unique_ptr<BacktestPage> page_;
    BacktestPage::Widgets w_; // of page_
};

TEST_F(BtPageRun, TheParameterTabStartsWithItsDefaults)
{
    BacktestPage& p = make_page();
    EXPECT_EQ(w_.bt_start->date(), QDate(2025, 1, 2));
    EXPECT_EQ(w_.bt_start->minimumDate(), QDate(2025, 1, 2));
    EXPECT_EQ(w_.bt_freq->currentText(), QStringLiteral("1分钟线"));
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("就绪"));
    EXPECT_EQ(w_.bt_run_btn->text(), QStringLiteral("开始回测"));
    EXPECT_EQ(w_.bt_data_source->currentText(), QStringLiteral("网络数据"));
    EXPECT_FALSE(config_.contains("bt_data_source")); // nothing written at start
    EXPECT_EQ(w_.bt_time_vals.size(), 4u);
    EXPECT_FALSE(w_.bt_grid_rebuild_drop->isVisibleTo(&p));
    w_.bt_grid_sell_after->setCurrentIndex(2);
    EXPECT_TRUE(w_.bt_grid_rebuild_drop->isVisibleTo(&p));
}

// The page opens on its parameters; the result tabs are put in place on the
// window's later turns, and a tab chosen before its turn is there at once.
TEST_F(BtPageRun, ResultTabsChosenBeforeTheirTurnAreThereAtOnce)
{
    page_ = std::make_unique<BacktestPage>(host_);
    BacktestPage& p = *page_;
    w_ = p.widgets();
    QTabWidget* tabs = w_.bt_results;
    const QStringList titles = {"参数设置", "K线买卖点", "资金曲线", "策略对比", "交易明细", "年最大回撤", "使用说明"};
    ASSERT_EQ(tabs->count(), titles.size());
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_EQ(tabs->tabText(i), titles[i]);
    QWidget* const contents[] = {w_.bt_param_scroll, w_.bt_kline_stack, w_.bt_equity_canvas, w_.bt_cmp_canvas,
                                 w_.bt_trade_table,  w_.bt_dd_canvas,   w_.bt_help_text};
    const auto placed = [&](int i) {
        return tabs->widget(i)->isAncestorOf(contents[i]) || tabs->widget(i) == contents[i];
    };
    EXPECT_TRUE(placed(0));
    EXPECT_FALSE(placed(4));
    p.resize(1200, 800);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    tabs->setCurrentIndex(4);
    EXPECT_TRUE(placed(4));
    EXPECT_TRUE(w_.bt_trade_table->isVisible());
    EXPECT_GT(w_.bt_trade_table->width(), 0);
    EXPECT_FALSE(placed(5));

    // The turns place the rest, each tab once, and then stop asking.
    int turns = 0;
    while (!deferred_.empty()) {
        ASSERT_EQ(deferred_.front().key, QStringLiteral("bt_place_tabs"));
        const auto place = std::move(deferred_.front().fn);
        deferred_.erase(deferred_.begin());
        place();
        ASSERT_LT(++turns, tabs->count());
    }
    for (int i = 0; i < tabs->count(); ++i)
        EXPECT_TRUE(placed(i)) << titles[i].toStdString();
    tabs->setCurrentIndex(6);
    EXPECT_TRUE(w_.bt_help_text->isVisible());
    EXPECT_FALSE(w_.bt_help_text->toPlainText().isEmpty());

    // A page closed before its turns come takes its unplaced tabs with it.
    auto early = std::make_unique<BacktestPage>(host_);
    QPointer<QWidget> unplaced = early->widgets().bt_dd_canvas;
    early.reset();
    EXPECT_TRUE(unplaced.isNull());
    for (auto& d : deferred_)
        d.fn(); // the turns of a page that is gone do nothing
}

TEST_F(BtPageRun, ADoubleClickStopsAtOnceWhileTheEngineIsStillBlocked)
{
    engine_.stubborn = true;
    engine_.result = grid_result();
    BacktestPage& p = make_page();
    w_.bt_run_btn->click();
    EXPECT_EQ(w_.bt_run_btn->text(), QStringLiteral("停止回测"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine_.is_blocked(); }, 5000));
    QPointer<BtWorker> first = p.state().worker;
    // The engine reaches no checkpoint: the stop must not wait for it.
    w_.bt_run_btn->click();
    EXPECT_TRUE(engine_.is_blocked());
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("已停止回测并释放内存"));
    EXPECT_EQ(w_.bt_run_btn->text(), QStringLiteral("开始回测"));
    EXPECT_EQ(w_.bt_progress->value(), 0);
    EXPECT_TRUE(p.state().worker.isNull());
    EXPECT_TRUE(first && first->stop_event()->is_set());
    engine_.release();
    // The stopped run ends on its own; nothing it sends reaches the page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("已停止回测并释放内存"));
    EXPECT_EQ(w_.bt_progress->value(), 0);
    EXPECT_EQ(engine_.calls, 1);
}

TEST_F(BtPageRun, AResultAfterTheStopDeliversNothing)
{
    engine_.result = grid_result();
    BacktestPage& p = make_page();
    w_.bt_run_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine_.is_blocked(); }, 5000));
    p._bt_stop_backtest();
    settle();
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("已停止回测并释放内存"));
    EXPECT_FALSE(p.state().result);
    EXPECT_TRUE(deferred_.empty());
}

TEST_F(BtPageRun, ANewRunAfterAStopWaitsForTheOldThreadOffTheGuiThread)
{
    BacktestPage& p = make_page();
    w_.bt_run_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine_.is_blocked(); }, 5000));
    p._bt_stop_backtest();
    engine_.result = grid_result();
    engine_.release(); // the second run answers at once
    w_.bt_run_btn->click();
    EXPECT_EQ(w_.bt_run_btn->text(), QStringLiteral("停止回测"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w_.bt_status->text() == QStringLiteral("回测完成"); }, 5000));
    EXPECT_EQ(engine_.calls, 2);
}

TEST_F(BtPageRun, ProgressShowsTheTruncatedPercentAndTheText)
{
    BacktestPage& p = make_page();
    w_.bt_run_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w_.bt_progress->value() == 28; }, 5000));
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("模拟进度"));
    p._bt_on_progress(p.state().worker->run_no(), 0.5, QString());
    EXPECT_EQ(w_.bt_progress->value(), 50);
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("模拟进度"));
    // A report of an older run is dropped.
    p._bt_on_progress(p.state().worker->run_no() - 1, 0.9, QStringLiteral("旧"));
    EXPECT_EQ(w_.bt_progress->value(), 50);
}

TEST_F(BtPageRun, EngineFailuresReachTheStatusInChinese)
{
    const std::pair<ScriptedEngine::Answer, QString> cases[] = {
        {ScriptedEngine::Answer::Throw, QStringLiteral("回测失败：回测参数无效：capital 不是有效数字")},
        {ScriptedEngine::Answer::ThrowEnglish, QStringLiteral("回测失败：回测引擎内部错误（详情已记入 crash.log）")},
    };
    BacktestPage& p = make_page();
    for (const auto& [answer, status] : cases) {
        engine_.answer = answer;
        engine_.released = true;
        w_.bt_run_btn->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w_.bt_status->text().startsWith(QStringLiteral("回测失败")); }, 5000));
        EXPECT_EQ(w_.bt_status->text(), status);
        EXPECT_EQ(w_.bt_run_btn->text(), QStringLiteral("开始回测"));
        EXPECT_EQ(w_.bt_progress->value(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.state().worker.isNull(); }, 5000));
        p.set_status(QString());
    }
}

TEST_F(BtPageRun, ACompletedRunDropsTheMinuteDetailAndRunsTheMemoryToolOnce)
{
    engine_.result = grid_result();
    engine_.released = true;
    client_->rows_ = {{"1分钟", "tickvault(本地)", "20250102", "20250110", 2}, {"1分钟", "腾讯", "", "", 1}};
    BacktestPage& p = make_page();
    w_.bt_data_source->setCurrentText(QStringLiteral("本地tickvault数据"));
    w_.bt_run_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w_.bt_status->text() == QStringLiteral("回测完成"); }, 5000));
    EXPECT_EQ(w_.bt_run_btn->text(), QStringLiteral("开始回测"));
    EXPECT_EQ(w_.bt_progress->value(), 100);
    ASSERT_TRUE(p.state().result);
    for (const Json& strategy : (*p.state().result)["strategies"])
        for (const Json& ps : strategy["per_stock"])
            EXPECT_FALSE(ps.contains("intraday"));
    EXPECT_EQ(w_.bt_time_vals.at("fetch")->text(), QStringLiteral("15.3 秒"));
    EXPECT_EQ(w_.bt_time_vals.at("compute")->text(), QStringLiteral("0.0 秒"));
    EXPECT_EQ(w_.bt_time_vals.at("n")->text(), QStringLiteral("12"));
    EXPECT_NE(w_.bt_time_vals.at("total")->text(), QStringLiteral("—"));
    EXPECT_NE(w_.bt_time_vals.at("total")->text(), QStringLiteral("15.3 秒"))
        << "the total is the page's clock from the click, not the engine's";
    ASSERT_EQ(w_.bt_src_list->count(), 2);
    const auto* block = qobject_cast<QLabel*>(w_.bt_src_list->itemAt(1)->widget());
    EXPECT_EQ(block->text(), QStringLiteral("数据级别：1分钟\n数据来源：腾讯 (本地)\n时间范围：—\n标的数：1"));
    // The run applied the chosen server on its own thread.
    EXPECT_EQ(client_->host_, "127.0.0.1");
    EXPECT_EQ(client_->tag_, "tickvault(本地)");
    EXPECT_GE(client_->resets_.load(), 1);

    ASSERT_EQ(deferred_.size(), 1u);
    EXPECT_EQ(deferred_[0].key, QStringLiteral("bt_mem_release"));
    EXPECT_EQ(deferred_[0].ms, 500);
    EXPECT_EQ(mem_runs_, 0);
    deferred_[0].fn();
    EXPECT_EQ(mem_runs_, 1);
    EXPECT_TRUE(mem_label_.text().isEmpty()) << "the counts come once the tool has run";
    QCoreApplication::processEvents();
    EXPECT_EQ(mem_label_.text(), QStringLiteral("回测完成后自动释放：处理 3 个进程，跳过 4 个"));

    // The next run starts without the figures and sources of this one.
    {
        std::lock_guard<std::mutex> lock(engine_.m);
        engine_.released = false;
    }
    w_.bt_run_btn->click();
    for (const auto& [key, label] : w_.bt_time_vals)
        EXPECT_EQ(label->text(), QStringLiteral("—")) << key.toStdString();
    ASSERT_EQ(w_.bt_src_list->count(), 1);
    EXPECT_EQ(qobject_cast<QLabel*>(w_.bt_src_list->itemAt(0)->widget())->text(), QStringLiteral("—"));
    engine_.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.state().worker.isNull(); }, 5000));
}

TEST_F(BtPageRun, TheMemoryToolRunsAtOnceWhenTheQueueRefuses)
{
    engine_.result = grid_result();
    engine_.released = true;
    host_.defer = [](double, std::function<void()>, const QString&) {};
    BacktestPage& p = make_page();
    w_.bt_run_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w_.bt_status->text() == QStringLiteral("回测完成"); }, 5000));
    EXPECT_EQ(mem_runs_, 1);
}

TEST_F(BtPageRun, TheMinuteBarsAreGivenBackOffTheGuiThread)
{
    BacktestPage& p = make_page();
    std::mutex m;
    std::thread::id freed_on;
    // A run that left its minute bars in the series and no result.
    BtRunPayload payload;
    payload.series_ = std::make_shared<BtRunSeries>();
    payload.series_->minute_bars["600000"] = bt::SharedBars(new bt::BarList(3), [&](const bt::BarList* bars) {
        std::lock_guard<std::mutex> lock(m);
        freed_on = std::this_thread::get_id();
        delete bars;
    });
    p.show_payload(payload);
    p._bt_release_memory();
    EXPECT_TRUE(payload.series_->minute_bars.empty());
    QThreadPool::globalInstance()->waitForDone();
    std::lock_guard<std::mutex> lock(m);
    EXPECT_NE(freed_on, std::thread::id());
    EXPECT_NE(freed_on, std::this_thread::get_id());
}

TEST_F(BtPageRun, DoneOutcomesAreToldApart)
{
    BacktestPage& p = make_page();
    p._bt_on_done(nullptr);
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("无回测结果"));
    p._bt_on_done(std::make_shared<Json>(Json{{"type", "grid"}, {"error", "网格区间/比例配置无效"}}));
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("回测失败：网格区间/比例配置无效"));
    p._bt_on_done(std::make_shared<Json>(Json{{"stopped", true}, {"error", "x"}}));
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("已停止回测并释放内存"));
    EXPECT_FALSE(p.state().result);
    // A broken timing value leaves the labels as they were.
    p._bt_fill_time_values(Json{{"total_ms", "abc"}});
    EXPECT_EQ(w_.bt_time_vals.at("total")->text(), QStringLiteral("—"));
}

// A run started while the previous result is still being drawn owns the
// status and the cleared timings: the old drawing's end does not claim them.
TEST_F(BtPageRun, ANewRunDuringTheDrawingKeepsItsOwnStatus)
{
    BacktestPage& p = make_page();
    auto views = std::make_unique<BtResultViews>(
        p.result_views_host(),
        std::make_unique<BtNameResolver>(BtWatchSource{}, [](const QStringList&) { return QuoteMap(); }));
    BtResultViews* v = views.get();
    p.set_result_slots(std::move(views));
    Json shown = grid_result();
    Json trades = Json::array();
    for (int i = 0; i < 5000; ++i)
        trades.push_back(
            Json::array({0, "20250102", "000001", "B", 10.0, 100, 1000.0, 5.0, 202501020935, 9000.0, 10000.0, 1000.0}));
    shown["strategies"][0]["trades"] = std::move(trades);
    p._bt_on_done(std::make_shared<Json>(shown));
    ASSERT_TRUE(v->drawing());
    w_.bt_run_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v->drawing(); }, 10000));
    QCoreApplication::processEvents();
    EXPECT_NE(w_.bt_status->text(), QStringLiteral("回测完成"));
    EXPECT_EQ(w_.bt_time_vals.at("total")->text(), QStringLiteral("—"));
    EXPECT_TRUE(p.run_active());
}

// The help names the backtest types the page offers, and no other.
TEST_F(BtPageRun, TheHelpNamesTheOfferedTypes)
{
    BacktestPage& p = make_page();
    const QString help = BacktestPage::bt_help_html();
    for (int i = 0; i < w_.bt_type->count(); ++i)
        EXPECT_TRUE(help.contains(w_.bt_type->itemText(i))) << w_.bt_type->itemText(i).toStdString();
    if (w_.bt_type->findText(QStringLiteral("指标交易")) < 0)
        EXPECT_FALSE(help.contains(QStringLiteral("指标交易")));
}

TEST_F(BtPageRun, AnInvalidFormStartsNoRun)
{
    BacktestPage& p = make_page();
    w_.bt_grid_step->setText(QStringLiteral("0"));
    w_.bt_run_btn->click();
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("网格步长%需为正数"));
    EXPECT_EQ(w_.bt_run_btn->text(), QStringLiteral("开始回测"));
    EXPECT_TRUE(p.state().worker.isNull());
}

TEST_F(BtPageRun, TheEngineMissingAtRunStartSaysSo)
{
    host_.engine_present = [] { return false; };
    BacktestPage& p = make_page();
    w_.bt_run_btn->click();
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("回测引擎加载失败（bt_core 缺失）"));
    EXPECT_TRUE(p.state().worker.isNull());
}

TEST_F(BtPageRun, TheSwitchStoresTheChoiceAndSetsTheClientFlags)
{
    BacktestPage& p = make_page();
    EXPECT_FALSE(client_->force_); // no client existed while the form was built
    w_.bt_data_source->setCurrentText(QStringLiteral("本地tickvault数据"));
    EXPECT_EQ(config_["bt_data_source"], "本地tickvault数据");
    EXPECT_TRUE(client_->force_);
    EXPECT_TRUE(client_->online_);
    EXPECT_FALSE(client_->synthetic_);
    EXPECT_EQ(client_->host_, "127.0.0.1");
    EXPECT_EQ(client_->port_, 1);
    ASSERT_TRUE(p.applied_data_server());
    EXPECT_EQ(p.applied_data_server()->source_tag, QStringLiteral("tickvault(本地)"));
}

TEST_F(BtPageRun, AChoiceThatCannotBeStoredStillSwitchesAndIsToldAndLogged)
{
    // The file's write fails after the choice was taken.
    host_.config_set = [](const std::string&, const Json&, std::function<void(std::exception_ptr)> not_saved) {
        not_saved(std::make_exception_ptr(std::runtime_error("config.json is read-only")));
    };
    BacktestPage& p = make_page();
    _set_crash_log_clock({});
    w_.bt_data_source->setCurrentText(QStringLiteral("本地tickvault数据"));
    EXPECT_TRUE(client_->force_);
    ASSERT_TRUE(p.applied_data_server());
    EXPECT_EQ(p.applied_data_server()->source_tag, QStringLiteral("tickvault(本地)"));
    const QByteArray log = test::read_bytes(data_.file(QStringLiteral("crash.log")));
    EXPECT_TRUE(log.contains("where: BacktestPage._bt_on_data_source_changed")) << log.constData();
    EXPECT_TRUE(log.contains("config.json is read-only")) << log.constData();
    EXPECT_TRUE(w_.bt_status->text().startsWith(QStringLiteral("⚠ 「数据源」未能保存到")))
        << w_.bt_status->text().toStdString();
    EXPECT_TRUE(w_.bt_status->text().contains(QStringLiteral("config.json is read-only")))
        << w_.bt_status->text().toStdString();
}

TEST_F(BtPageRun, AStoredLocalChoiceIsShownAtStart)
{
    config_["bt_data_source"] = "本地tickvault数据";
    BacktestPage& p = make_page();
    EXPECT_EQ(w_.bt_data_source->currentText(), QStringLiteral("本地tickvault数据"));
    EXPECT_EQ(config_["bt_data_source"], "本地tickvault数据");
    config_["bt_data_source"] = "别的";
    page_.reset();
    BacktestPage& q = make_page();
    EXPECT_EQ(w_.bt_data_source->currentText(), QStringLiteral("网络数据"));
    EXPECT_EQ(config_["bt_data_source"], "网络数据");
}

TEST_F(BtPageRun, ReachabilityNotesComeOffTheGuiThreadWithAddressesMasked)
{
    host_.check_reachable = nullptr; // the real TCP test
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int closed_port = closed.serverPort();
    closed.close();
    host_.local_port = closed_port;
    BacktestPage& p = make_page();
    w_.bt_data_source->setCurrentText(QStringLiteral("本地tickvault数据"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w_.bt_status->text().startsWith(QStringLiteral("⚠")); }, 6000));
    const QString note = w_.bt_status->text();
    // The note's own words first, then the reason in Chinese and the masked address.
    EXPECT_EQ(note, QStringLiteral("⚠ 本地 tickvault 不可达：无法连接服务器（连接被拒绝），地址 ***"));

    // The local server comes up on the same port.
    QTcpServer open;
    ASSERT_TRUE(open.listen(QHostAddress::LocalHost, quint16(closed_port)));
    p._bt_apply_data_source();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return w_.bt_status->text() == QStringLiteral("回测数据源：本地 tickvault 已连通"); }, 6000));

    // A note that arrives after a newer status leaves that status alone.
    p._bt_apply_data_source();
    p.set_status(QStringLiteral("更新的状态"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.reachability_check_pending(); }, 6000));
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("更新的状态"));
}

TEST(BtMaskIp, AddressesAndTheirPortsAreMasked)
{
    EXPECT_EQ(_mask_ip(QStringLiteral("连接 127.0.0.1:7899 失败")), QStringLiteral("连接 *** 失败"));
    EXPECT_EQ(_mask_ip(QStringLiteral("999.999.999.999")), QStringLiteral("***"));
    EXPECT_EQ(_mask_ip(QStringLiteral("1234.5.6.7")), QStringLiteral("1234.5.6.7"));
    EXPECT_EQ(_mask_ip(QStringLiteral("host.example:80")), QStringLiteral("host.example:80"));
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

TEST_F(BtPageRun, TheSidePanelCollapsesByButtonAndByDragAndExpandsAgain)
{
    BacktestPage& p = make_page();
    p.resize(1200, 700);
    p.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p));
    p._bt_collapse_side();
    EXPECT_FALSE(w_.bt_side->isVisible());
    EXPECT_TRUE(w_.bt_side_expand->isVisible());
    p._bt_on_splitter_moved(); // moves while collapsed change nothing
    EXPECT_TRUE(w_.bt_side_expand->isVisible());
    p._bt_expand_side();
    EXPECT_TRUE(w_.bt_side->isVisible());
    EXPECT_FALSE(w_.bt_side_expand->isVisible());

    // The panel fitted as the result views fit it, then dragged: within
    // 4 px of its fitted width it folds away.
    p.result_views_host().side_fitted(200);
    EXPECT_EQ(w_.bt_side->width(), 200);
    const auto drag_side_to = [&](int side_w) {
        QList<int> sizes = w_.bt_body->sizes();
        sizes[0] += sizes[1] - side_w;
        sizes[1] = side_w;
        w_.bt_body->setSizes(sizes);
        p._bt_on_splitter_moved();
    };
    drag_side_to(205);
    EXPECT_EQ(w_.bt_side->width(), 205);
    EXPECT_TRUE(w_.bt_side->isVisible());
    drag_side_to(204);
    EXPECT_FALSE(w_.bt_side->isVisible());
    EXPECT_TRUE(w_.bt_side_expand->isVisible());
}

TEST_F(BtPageRun, TheTypeSwitchSetsFormPeriodAndStartDateBounds)
{
    BacktestPage& p = make_page();
    p._bt_on_type_changed(1);
    EXPECT_EQ(w_.bt_freq->currentText(), QStringLiteral("日线"));
    EXPECT_EQ(w_.bt_start->minimumDate(), QDate(2000, 1, 2));
    EXPECT_EQ(w_.bt_start->date(), QDate::currentDate().addDays(-25));
    EXPECT_EQ(w_.bt_side_lbl->text(), QStringLiteral("策略排名"));
    w_.bt_start->setDate(QDate(2025, 6, 1));
    p._bt_on_type_changed(0);
    EXPECT_EQ(w_.bt_freq->currentText(), QStringLiteral("1分钟线"));
    const auto* model = qobject_cast<QStandardItemModel*>(w_.bt_freq->model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(0)->isEnabled()); // "日线" greyed
    EXPECT_TRUE(model->item(1)->isEnabled());
    EXPECT_EQ(w_.bt_start->date(), QDate(2025, 1, 2));
    EXPECT_EQ(w_.bt_side_lbl->text(), QStringLiteral("网格策略排名"));
    // An entry the selector does not have changes nothing.
    p._bt_freq_set_enabled(QStringLiteral("5分钟"), false);
    EXPECT_EQ(w_.bt_freq->count(), 2);
}

} // namespace
} // namespace brindle

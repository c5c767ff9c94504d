#pragma once
// The backtest tool page: seven result tabs beside a collapsible strategy
// rank panel, the parameter forms, the run bar with progress and status,
// the timing and data-source groups, and the run control.
//
// One run at a time is connected to the page. The run button starts a run
// on a BtWorker, or stops the running one without waiting: the page cuts
// the worker's connections, sets its stop flag and is idle at once; the
// stopped thread runs out on its own (held by the live-thread set) and a new
// run waits for it on its own thread. Signals of any run but the current one
// are dropped by run number.
//
// The data-source choice is stored in config.json and applied to the data
// client at every run start (and at once when no run holds the client);
// its reachability test runs off the GUI thread, and its note never
// replaces a newer status text.
//
// The result views reach the page through the narrow host it gives them
// (result_views_host); the window and tests see its widgets through its
// record of them (widgets) and its state through a copy (state). GUI thread only.
#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Calendar/backtest/bt_data_source.h"
#include "Calendar/backtest/bt_page_host.h"
#include "Calendar/backtest/bt_page_slots.h"
#include "Calendar/backtest/bt_request_form.h"
#include "Calendar/backtest/bt_result_views_host.h"
#include "Calendar/backtest/bt_worker.h"

class QComboBox;
class QDateEdit;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTextEdit;
class QTimer;
class QVBoxLayout;

namespace brindle {

class BtCanvas;
class BtReachabilityProbe;
class BtResizeApplyFilter;
struct ToolPageStyle;

// What the constructor builds: the whole page, or only the tab row and the
// parameter tab, the rest left to build_rest() on a later turn so that no
// one turn holds the window for the whole page.
enum class BtPageBuild { whole, parameters_first };

class BacktestPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BacktestPage)
public:
    explicit BacktestPage(BacktestPageHost host, QWidget* parent = nullptr, BtPageBuild build = BtPageBuild::whole);
    ~BacktestPage() override;
    // The rest of a page made with parameters_first: the result tabs, the
    // rank panel and the data client. Once only; the page is used after it.
    void build_rest();

    // The neighbours plug in once the page stands.
    void set_result_slots(std::unique_ptr<BtResultSlots> views);
    // Restyles the page's own widgets: the side bar's buttons in `style`,
    // the results in the accent of the settings.
    void restyle(const ToolPageStyle& style);
    void set_popup_slots(std::unique_ptr<BtPopupSlots> controller);
    BtPopupSlots& popup_slots() { return *popup_; }

    // --- run control ---
    void _bt_run();
    void _bt_stop_backtest();
    void _bt_worker_finished(BtWorker* w);
    void _bt_on_progress(int run_no, double pct, const QString& msg);
    void _bt_on_error(int run_no, const QString& msg);
    void _bt_release_memory();
    void _bt_post_run_mem_release();
    void show_mem_release_counts(std::pair<int, int> counts);
    // Shutdown: sets every live run's stop flag and waits up to `wait_ms`
    // for each; a run still going is left to run out.
    void stop_run_and_wait(int wait_ms);
    // Whether a run is connected to the page.
    bool run_active() const;
    // Whether the latest reachability test has yet to answer.
    bool reachability_check_pending() const { return answered_check_seq_ != check_seq_; }

    // --- completion and dispatch ---
    // The worker's done: a result, {"stopped": true}, or null for none;
    // `strategies` are the result's packed strategies, kept with it.
    void _bt_on_done(std::shared_ptr<Json> result, std::shared_ptr<const BtCompactStrategies> strategies = nullptr);
    // A run's payload shown: its series kept, then its result and packed
    // strategies as _bt_on_done shows them.
    void show_payload(const BtRunPayload& payload);
    // The whole record of the ranked strategy `row` of the shown result:
    // made from the packed strategies when the run left them, else read
    // from the result; null when there is no such row.
    Json strategy_record(std::size_t row) const;
    void _bt_on_stk_switch(int index);
    // The result views' last part of a result has landed: the status,
    // sources, timings, scroll and memory release of a finished run follow.
    void result_drawn();

    // --- request collection ---
    BtFormValues form_values() const;
    // The request, or the first failing check's message (the start date
    // is moved up on the page as the check says).
    std::pair<std::optional<Json>, QString> _bt_collect();

    // --- data source ---
    void _bt_on_data_source_changed();
    void _bt_apply_data_source();
    // The engine's timings; "总用时" is the page's own clock from the click to
    // the result shown when a run is timed, else the engine's total.
    void _bt_fill_time_values(const Json& result);
    void _bt_fill_src_list();
    // A new run starts with no figures of the previous one.
    void _bt_clear_run_stats();

    // --- forms, type switch, side panel ---
    void _bt_on_sell_after_changed();
    void _bt_on_type_changed(int idx);
    void _bt_freq_set_enabled(const QString& text, bool enabled);
    void _bt_on_show();
    void _bt_collapse_side();
    void _bt_expand_side();
    void _bt_on_splitter_moved();
    void _bt_fill_help_text();
    static QString bt_help_html();

    // The status line; every write counts, so a late reachability note
    // never replaces a newer text.
    void set_status(const QString& text);

    // The page's widgets, for the window's styling, the minute-bar popup and
    // the tests; the pointers stay the page's.
    struct Widgets {
        QSplitter* bt_body = nullptr;
        QTabWidget* bt_results = nullptr;
        QScrollArea* bt_param_scroll = nullptr;
        QWidget* bt_side = nullptr;
        QLabel* bt_side_lbl = nullptr;
        QPushButton* bt_side_collapse_btn = nullptr;
        QTableWidget* bt_rank = nullptr;
        QWidget* bt_side_expand = nullptr;
        QPushButton* bt_side_expand_btn = nullptr;
        QStackedWidget* bt_kline_stack = nullptr;
        BtCanvas* bt_kline_canvas = nullptr;
        QComboBox* bt_stk_sel = nullptr;
        BtCanvas* bt_equity_canvas = nullptr;
        BtCanvas* bt_cmp_canvas = nullptr;
        BtCanvas* bt_dd_canvas = nullptr;
        QTableWidget* bt_trade_table = nullptr;
        QTextEdit* bt_help_text = nullptr;
        QComboBox* bt_type = nullptr;
        QDateEdit* bt_start = nullptr;
        QPushButton* bt_run_btn = nullptr;
        QProgressBar* bt_progress = nullptr;
        QLabel* bt_status = nullptr;
        std::map<QString, QLabel*> bt_time_vals; // "fetch", "compute", "total", "n"
        QVBoxLayout* bt_src_list = nullptr;
        QLineEdit* bt_grid_step = nullptr;
        QComboBox* bt_freq = nullptr;
        QComboBox* bt_data_source = nullptr;
        QComboBox* bt_grid_sell_after = nullptr;
        QLineEdit* bt_grid_rebuild_drop = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

    // A copy of the run state, for checks from outside.
    struct State {
        std::shared_ptr<const Json> result; // the result shown; null for none
        QPointer<BtWorker> worker;          // the run connected to the page
    };
    State state() const;

    // The data server last applied to the client; unset before the first
    // application. The minute-bar popup fetches from it.
    std::optional<BtDataServer> applied_data_server() const { return applied_server_; }

    // What the result views get of the page; the page outlives the views.
    BtResultViewsHost result_views_host();

private:
    // Factories of the forms: the new input, also stored in `attr`.
    QComboBox* _bt_mkcombo(const QStringList& items, QComboBox*& attr, int w = 150);
    QLineEdit* _bt_mkline(const QString& txt, QLineEdit*& attr, int w = 120);
    static QWidget* _bt_mktip(QWidget* w, const QString& tip);
    // `edit` with its unit, in a row made in the form's owner.
    static QWidget* _bt_with_suffix(QWidget* form_owner, QWidget* edit, const QString& suffix);

    // Fills the parameter tab's `page`, already in its scroll area.
    void _bt_build_param_page(QWidget* page);
    // Fill the two strategy forms' boxes, already in their stack.
    void _bt_build_grid_cfg(QWidget* box);
    void _bt_build_ind_cfg(QWidget* box);
    void _bt_pin_inputs();
    QWidget* _bt_build_kline_tab();
    void _bt_build_trade_table();
    // Made in the splitter, then filled.
    void _bt_build_side_panel();
    void _bt_build_expand_strip();

    void connect_worker(BtWorker* w);
    void disconnect_worker(BtWorker* w);
    void on_worker_done(int run_no, const BtRunPayload& payload);
    void start_reachability_check(const BtDataServer& server);
    void on_reachability_checked(quint64 seq, bool ok, const QString& error);
    BtDataServer current_server() const;
    // The rank panel's fitted width, kept and given to the panel.
    void side_fitted(int width);
    // The run's client preparation on the worker thread: the chosen server,
    // the fallback policy and fresh statistics.
    std::function<void()> client_preparation(const BtDataServer& server);
    // While a run fetches, its progress text with how long the data server
    // has kept it waiting; stops itself once no run is connected.
    void show_server_wait();

    // A result tab whose content is built with the page but put in its place
    // on a later turn of the event loop, or at once when it is chosen first:
    // the page then opens without polishing the tabs nobody sees yet. Held
    // here until placed; released after the views that draw into it.
    struct PendingTab {
        QWidget* holder = nullptr;
        std::unique_ptr<QWidget> content;
    };
    void add_later_tab(QWidget* content, const QString& title);
    void place_pending_tab(QWidget* holder);
    void place_next_pending_tab();
    void defer_next_placement();

    // The widgets the window and tests see; the rest of the page's own below.
    Widgets ui_;

    // Tabs, splitter and side panel.
    std::optional<int> bt_side_min_w_; // the fitted rank panel's width

    // K-line tab and the other result tabs.
    QLabel* bt_kline_lbl_ = nullptr;
    QLabel* bt_zoom_lbl_ = nullptr;

    // Spreads the trade table's columns again at each new size.
    BtResizeApplyFilter* bt_trade_resize_filter_ = nullptr;

    // Parameter tab.
    QFrame* bt_param_content_ = nullptr;
    QHBoxLayout* bt_param_cols_ = nullptr;
    QLineEdit* bt_capital_ = nullptr;
    QDateEdit* bt_end_ = nullptr;
    QLineEdit* bt_fee_pct_ = nullptr;
    QPlainTextEdit* bt_codes_ = nullptr;
    QPlainTextEdit* bt_fund_codes_ = nullptr;
    QStackedWidget* bt_right_ = nullptr;
    QWidget* bt_time_box_ = nullptr;

    // Grid form.
    QComboBox* bt_grid_mode_ = nullptr;
    QLineEdit* bt_grid_lo_ = nullptr;
    QLineEdit* bt_grid_hi_ = nullptr;
    QLineEdit* bt_grid_pos_ = nullptr;
    QLineEdit* bt_grid_ratio_range_ = nullptr;
    QLineEdit* bt_grid_ratio_step_ = nullptr;
    QLabel* bt_grid_rebuild_drop_lbl_ = nullptr;

    // Indicator form.
    QComboBox* bt_indicator_ = nullptr;
    QComboBox* bt_ind_buy_ = nullptr;
    QComboBox* bt_ind_sell_ = nullptr;
    QLineEdit* bt_ind_n1_ = nullptr;
    QLineEdit* bt_ind_n2_ = nullptr;
    QLineEdit* bt_ind_level_ = nullptr;

    // Run state.
    std::shared_ptr<bt::BarClient> bt_client_;
    QPointer<BtWorker> bt_worker_;
    std::shared_ptr<BtStopFlag> bt_stop_event_;
    std::shared_ptr<Json> bt_result_;        // the result shown; written by _bt_on_done only
    std::shared_ptr<BtRunSeries> bt_series_; // the bars bt_result_ leaves out; null when it carries them
    // The strategies of the shown result, packed; null when bt_result_ carries them.
    std::shared_ptr<const BtCompactStrategies> compact_strategies_;

    std::optional<BtDataServer> applied_server_; // unset before the first application
    QString bt_tickvault_warn_;

    BacktestPageHost host_;
    std::vector<PendingTab> pending_tabs_;
    std::unique_ptr<BtResultSlots> results_;
    std::unique_ptr<BtPopupSlots> popup_;
    std::shared_ptr<std::mutex> client_gate_ = std::make_shared<std::mutex>();
    int run_no_ = 0;                          // last run started
    int active_run_ = 0;                      // run connected to the page; 0 when idle
    std::vector<QPointer<BtWorker>> running_; // started runs whose threads may still run
    QElapsedTimer run_clock_;                 // started by the click that starts a run
    quint64 status_seq_ = 0;
    quint64 check_seq_ = 0;
    quint64 answered_check_seq_ = 0;
    quint64 check_status_seq_ = 0; // status_seq_ when the latest test started
    bool awaiting_drawn_ = false;  // a stored result's drawing has parts coming
    bool rest_built_ = false;
    QTimer* wait_ticker_ = nullptr;
    QString progress_text_;           // the connected run's last progress text
    quint64 progress_status_seq_ = 0; // status_seq_ when the status last showed it
};

} // namespace brindle

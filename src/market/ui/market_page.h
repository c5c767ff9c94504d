#pragma once
// The market quote page of the tools area: a search box with its hit list,
// the watch list as a ten-column quote table (pin, name, curve, code, price,
// percent, change, turnover, volume ratio, delete) and a status line. Quotes,
// searches, intraday series and daily K-lines come from four resident
// workers, one per mode, created on first use; the GUI thread never waits
// on the network. Results carry a request number: a quote or search result
// that is not the latest request's is dropped.
#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Calendar/core/json_io.h"
#include "Calendar/core/stoppable_worker.h"
#include "market/market_chart_worker.h"
#include "market/market_net_worker.h"
#include "market/market_page_files.h"
#include "market/market_trading_session.h"
#include "market/watch_item.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;
class QTimer;

namespace brindle {

// What the page needs of its surroundings; tests give their own.
struct MarketPageHost {
    QString data_dir;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    MarketHolidayLookup holiday_type;
    MarketFetchFunctions fetch = MarketFetchFunctions::standard();
    MarketChartFetch chart_fetch = MarketChartFetch::standard();
    // The main window's keyed deferral queue: runs `fn` after `ms` on the GUI
    // thread, a newer call under a key replacing the pending one. Without it
    // render requests render at once and missing sparklines are not retried.
    std::function<void(double ms, std::function<void()> fn, const QString& key)> defer;
    // The tools accent colour (the title bar's text colour) the page's
    // controls take when the page is built; black without it.
    std::function<QColor()> accent;
};

class MarketChartWindow;
struct ToolPageStyle;

class MarketPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarketPage)
public:
    explicit MarketPage(MarketPageHost host, QWidget* parent = nullptr);
    ~MarketPage() override;

    // Page operations (also the slots of its widgets).
    void refresh(bool force = false);
    void refresh_sparks(bool force = false);
    void refresh_klines(bool force = false);
    void do_search();
    void add_watch(const QString& key, const QString& name, const QString& code);
    void remove(const QString& key);
    void toggle_pin(const QString& key);
    void toggle_auto(int state);
    void on_header_clicked(int column);
    void on_cell_clicked(int row, int column);
    void on_cell_entered(int row, int column);
    // The "导入" / "导出" buttons: ask for a file, then import_from/export_to.
    void import_watch();
    void export_watch();
    // Tokens of the file (split at blanks, commas and semicolons, ASCII or
    // full width) that normalise to keys not yet in the list are appended.
    void import_from(const QString& path);
    // One key per line ("\n"), in list order.
    void export_to(const QString& path);
    // The "设置" button: the settings dialog opens on the next event-loop
    // turn (never inside the click), and only one at a time.
    void open_settings();
    void open_settings_now();
    void render();
    // Every render request of one event-loop turn gives one pass on the next.
    void render_soon();
    void resize_columns();
    // After a size change: the columns, the curves at their new width, then
    // the open chart re-centred.
    void column_layout();
    void recurve();
    void recenter_chart();
    // During trading hours an open intraday chart whose cached series is
    // missing or a minute old is fetched again, its code alone.
    void auto_refresh_open_chart();
    bool trading_session() const;
    // Buttons, check box, status line and search box in the tools accent
    // colour (the title-bar text colour); called again when it changes.
    void apply_theme(const QColor& accent);
    // The restyle entry the window calls: the theme in the pages' text colour.
    void restyle(const ToolPageStyle& style);
    const Json& settings() const { return settings_; }

    // Idle parking while the page is out of sight. park() stops the automatic
    // refresh (remembering whether it ran), drops the sparkline and K-line
    // caches with their times and clears the curve cells; resume() fetches
    // the sparklines at once when curves are shown and restarts a refresh
    // that ran before. Parking a parked page, or resuming a running one,
    // does nothing. on_show() resumes and refreshes the quotes once.
    void park();
    void resume();
    void on_show();
    bool parked() const { return parked_; }

    // Shutdown: stops the refresh timer, asks every worker to stop and
    // waits up to `wait_ms` for each, then lets go of them all: one that
    // ended is deleted at once; one still running (the answer is then false)
    // is never destroyed while it runs but once it has ended. Starts nothing.
    bool stop_workers(int wait_ms);
    void stop_refresh_timer();
    // The quote, search, spark and K-line workers that exist.
    std::vector<StoppableWorker> workers() const;
    // The chart window's worker once it has one; closing the window only
    // hides it (its worker is stopped through chart_worker()).
    std::optional<StoppableWorker> chart_worker() const;
    void close_chart_window();

    // State, read by tests.
    const std::vector<WatchItem>& watch() const { return watch_; }
    const QuoteMap& quotes() const { return quotes_; }
    const std::vector<WatchItem>& ordered() const { return ordered_; }
    std::optional<WatchItem> row_watch(int row) const;
    QString status_text() const;
    QTableWidget* table() const { return table_; }
    QListWidget* search_list() const { return search_list_; }
    QLineEdit* search_edit() const { return search_edit_; }
    QLabel* status_label() const { return status_; }
    QCheckBox* auto_check() const { return auto_chk_; }
    QPushButton* refresh_button() const { return refresh_btn_; }
    QTimer* refresh_timer() const { return market_timer_; }
    // The rest before a hover chart shows and the grace before it hides.
    const QTimer* chart_show_timer() const { return chart_show_timer_; }
    const QTimer* chart_hide_timer() const { return chart_hide_timer_; }
    int widgets_created() const { return widgets_created_; }
    const SparkMap& sparks() const { return sparks_; }
    // The one hover chart window, built with the page.
    MarketChartWindow* chart_window() const { return chart_.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The table and its viewport: a resize re-lays the columns once per
    // burst, leaving the viewport clears the hovered row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MarketNetWorker* worker(const QString& mode);
    void start_worker(const QString& mode, MarketWorkerRequest request);
    // Sends the watch list to the worker of `mode` unless its last send is
    // less than `interval_s` ago (`force` skips that) or the worker is busy.
    void refresh_series(const QString& mode, double& last_ts, double interval_s, bool force);
    void on_data(const QString& mode, quint64 request, const MarketWorkerValue& value);
    void on_error(quint64 request, const QString& text);
    // Rows still without a sparkline are asked for again, a few times, a
    // little later: one source failing for one code must not leave a gap
    // until the next full-list request.
    QStringList spark_missing() const;
    void spark_schedule_retry();
    void spark_retry(const QStringList& missing);
    void show_search(const std::vector<SearchHit>& hits);
    void search_clicked(QListWidgetItem* item);
    void save();
    void set_status(const QString& text);
    void reset_cell_widgets();
    QWidget* pooled(const QString& kind, int row);
    void update_pin_visibility();
    void show_sort_indicator();
    void apply_columns();
    void apply_table_style();
    void build_chart_window();
    void chart_hover(int row, int column);
    void show_deferred();
    void hide_chart();
    void chart_hide_soon();
    void on_sparks(const SparkMap& data);
    void draw_curve(QLabel* label, const QString& key, const QColor& up, const QColor& down);
    QColor setting_color(const char* key, const char* fallback) const;

    MarketPageHost host_;
    MarketPageFiles files_;
    Json settings_;
    std::vector<WatchItem> watch_;
    std::vector<WatchItem> ordered_;
    QuoteMap quotes_;
    SparkMap sparks_;
    std::map<QString, std::pair<KlineRows, double>> klines_;
    std::optional<int> sort_col_;
    QString sort_dir_ = QStringLiteral("desc");
    bool fetching_ = false;
    double sparks_ts_ = 0;
    double klines_ts_ = 0;
    double off_hours_hint_ = 0;
    quint64 next_request_ = 0;
    quint64 latest_quotes_ = 0;
    quint64 latest_search_ = 0;
    int hover_row_ = -1;
    std::optional<std::pair<int, bool>> struct_key_;
    std::map<QString, std::vector<QPointer<QWidget>>> pool_;
    int widgets_created_ = 0;
    QColor pin_color_; // table text colour of the render pass that makes pin and delete buttons
    int spark_retry_n_ = 0;
    bool settings_open_ = false;
    bool parked_ = false;
    bool auto_before_park_ = false;
    std::map<QString, QPointer<MarketNetWorker>> workers_;

    QLineEdit* search_edit_ = nullptr;
    QPushButton* search_btn_ = nullptr;
    QPushButton* refresh_btn_ = nullptr;
    QPushButton* import_btn_ = nullptr;
    QPushButton* export_btn_ = nullptr;
    QPushButton* settings_btn_ = nullptr;
    QCheckBox* auto_chk_ = nullptr;
    QListWidget* search_list_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* market_timer_ = nullptr;
    QTimer* search_timer_ = nullptr;
    QTimer* col_timer_ = nullptr;
    std::unique_ptr<MarketChartWindow> chart_;
    QTimer* chart_show_timer_ = nullptr;
    QTimer* chart_hide_timer_ = nullptr;
    // The cell the pointer rests on: mode ("kline" on a name, "minute" on a curve), key, name.
    std::optional<std::tuple<QString, QString, QString>> chart_hover_;
    // The chart last asked to show (mode, key); cleared by a hide.
    std::optional<std::pair<QString, QString>> chart_want_;
};

} // namespace brindle

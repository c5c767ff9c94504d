#include "market/ui/market_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/marketdata/market_fetch_log.h"
#include "market/market_code.h"
#include "market/market_columns.h"
#include "market/market_pin_icon.h"
#include "market/ui/market_chart_window.h"
#include "market/ui/market_settings_dialog.h"

namespace brindle {

namespace {

const char* const kMarketHeaders[] = {"置顶", "名称", "曲线", "代码", "现价", "涨跌幅", "涨跌", "换手", "量比", "删除"};
constexpr int kMarketRowHeight = 32;
constexpr int kSearchRows = 15;
constexpr int kSparkRetryMax = 3;
constexpr int kSparkRetryDelayMs = 5000;

std::optional<double> market_page_number(QString text, const QChar drop)
{
    text.remove(drop);
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString market_page_name(const WatchItem& w, const QuoteMap& quotes)
{
    const auto q = quotes.find(w.key);
    if (q != quotes.end() && !q->second.name.isEmpty())
        return q->second.name;
    return !w.name.isEmpty() ? w.name : w.key;
}

QString market_page_code(const WatchItem& w, const QuoteMap& quotes)
{
    const auto q = quotes.find(w.key);
    if (q != quotes.end() && !q->second.code.isEmpty())
        return q->second.code;
    return !w.code.isEmpty() ? w.code : w.key;
}

constexpr const char* kMarketPinIconProperty = "market_pin_icon";
constexpr const char* kMarketSparkDrawnProperty = "market_spark_drawn";

QPushButton* market_page_flat_button(const QString& text, const QString& tip)
{
    auto* b = new QPushButton(text);
    b->setToolTip(tip);
    set_widget_style_sheet(b, QStringLiteral("border: none; background: transparent;"));
    b->setCursor(Qt::PointingHandCursor);
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

}  // namespace

double market_dpr()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return std::isfinite(ratio) && ratio >= 1.0 ? ratio : 1.0;
}

QPixmap market_make_spark(const SparkEntry& sp, const QColor& up, const QColor& down, int w, int h)
{
    if (sp.pts.empty())
        return {};
    double lo = sp.pts.front().price;
    double hi = lo;
    for (const IntradayPoint& p : sp.pts) {
        lo = std::min(lo, p.price);
        hi = std::max(hi, p.price);
    }
    if (sp.pre) {
        lo = std::min(lo, *sp.pre);
        hi = std::max(hi, *sp.pre);
    }
    if (hi == lo) {
        hi += 1.0;
        lo -= 1.0;
    }
    const double dpr = market_dpr();
    QPixmap pm(static_cast<int>(w * dpr), static_cast<int>(h * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const int n = static_cast<int>(sp.pts.size());
    const double base = sp.pre.value_or(sp.pts.front().price);
    QPen pen(sp.pts.back().price >= base ? up : down);
    pen.setWidthF(1.0);
    p.setPen(pen);
    const auto x_of = [&](int i) { return 2 + i * (w - 4) / double(std::max(1, n - 1)); };
    const auto y_of = [&](double v) { return h - 2 - (v - lo) / (hi - lo) * (h - 4); };
    for (int i = 0; i + 1 < n; ++i)
        p.drawLine(static_cast<int>(x_of(i)), static_cast<int>(y_of(sp.pts[static_cast<size_t>(i)].price)),
                   static_cast<int>(x_of(i + 1)), static_cast<int>(y_of(sp.pts[static_cast<size_t>(i + 1)].price)));
    p.end();
    return pm;
}

std::variant<QString, double> market_sort_key(const WatchItem& w, const QuoteMap& quotes, int column)
{
    const auto it = quotes.find(w.key);
    const QuoteRecord* q = it == quotes.end() ? nullptr : &it->second;
    switch (column) {
    case 1:
        return market_page_name(w, quotes).toLower();
    case 3:
        return market_page_code(w, quotes).toLower();
    case 4: {
        if (!q || q->price == QLatin1String("--") || q->price == u"停牌")
            return -1000000000.0;
        return market_page_number(q->price, QLatin1Char(',')).value_or(-1000000000.0);
    }
    case 5:
    case 6:
    case 7:
    case 8: {
        if (!q)
            return 0.0;
        const QString& text = column == 5 ? q->pct : column == 6 ? q->change : column == 7 ? q->turnover : q->vrr;
        return market_page_number(text, QLatin1Char('%')).value_or(0.0);
    }
    default:
        return 0.0;
    }
}

MarketPage::MarketPage(MarketPageHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), files_(host_.data_dir)
{
    settings_ = files_.load_settings();
    set_widget_style_sheet(this, QStringLiteral("background-color: transparent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    search_edit_ = new QLineEdit;
    search_edit_->setPlaceholderText(QStringLiteral("搜索股票（名称/代码，如 茅台/mt/600519）"));
    search_edit_->setContextMenuPolicy(Qt::NoContextMenu);
    row->addWidget(search_edit_, 1);
    search_btn_ = new QPushButton(QStringLiteral("搜索"));
    refresh_btn_ = new QPushButton(QStringLiteral("刷新"));
    auto_chk_ = new QCheckBox(QStringLiteral("自动刷新"));
    row->addWidget(search_btn_);
    row->addWidget(refresh_btn_);
    row->addWidget(auto_chk_);
    import_btn_ = new QPushButton(QStringLiteral("导入"));
    export_btn_ = new QPushButton(QStringLiteral("导出"));
    row->addWidget(import_btn_);
    row->addWidget(export_btn_);
    settings_btn_ = new QPushButton(QStringLiteral("设置"));
    row->addWidget(settings_btn_);
    layout->addLayout(row);
    connect(settings_btn_, &QPushButton::clicked, this, [this] { open_settings(); });
    connect(import_btn_, &QPushButton::clicked, this, [this] { import_watch(); });
    connect(export_btn_, &QPushButton::clicked, this, [this] { export_watch(); });
    connect(search_edit_, &QLineEdit::returnPressed, this, [this] { do_search(); });
    connect(search_btn_, &QPushButton::clicked, this, [this] { do_search(); });
    connect(refresh_btn_, &QPushButton::clicked, this, [this] { refresh(true); });
    connect(auto_chk_, &QCheckBox::stateChanged, this, [this](int state) { toggle_auto(state); });

    search_list_ = new QListWidget;
    search_list_->hide();
    connect(search_list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { search_clicked(item); });
    layout->addWidget(search_list_);

    table_ = new QTableWidget(0, MARKET_COLUMNS);
    QStringList headers;
    for (const char* h : kMarketHeaders)
        headers << QString::fromUtf8(h);
    table_->setHorizontalHeaderLabels(headers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setMouseTracking(true);
    table_->viewport()->setMouseTracking(true);
    table_->verticalHeader()->hide();
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(9, QHeaderView::Fixed);
    const std::pair<int, int> widths[] = {{0, 46}, {3, 90}, {4, 80}, {5, 80}, {6, 80}, {7, 80}, {8, 70}, {9, 46}};
    for (const auto& [c, w] : widths)
        table_->setColumnWidth(c, w);
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this, [this](int c) { on_header_clicked(c); });
    connect(table_, &QTableWidget::cellEntered, this, [this](int r, int c) { on_cell_entered(r, c); });
    connect(table_, &QTableWidget::cellClicked, this, [this](int r, int c) { on_cell_clicked(r, c); });
    apply_table_style();
    layout->addWidget(table_, 1);

    status_ = new QLabel(QStringLiteral("就绪"));
    layout->addWidget(status_);
    apply_theme(host_.accent ? host_.accent() : QColor(Qt::black));

    market_timer_ = new QTimer(this);
    connect(market_timer_, &QTimer::timeout, this, safe_slot(QStringLiteral("MarketPage.refresh"), [this] { refresh(); }));
    search_timer_ = new QTimer(this);
    search_timer_->setSingleShot(true);
    connect(search_timer_, &QTimer::timeout, this, safe_slot(QStringLiteral("MarketPage.do_search"), [this] { do_search(); }));
    connect(search_edit_, &QLineEdit::textChanged, this, [this] { search_timer_->start(350); });
    col_timer_ = new QTimer(this);
    col_timer_->setSingleShot(true);
    connect(col_timer_, &QTimer::timeout, this, safe_slot(QStringLiteral("MarketPage.columns"), [this] { column_layout(); }));

    build_chart_window();

    // Automatic refresh is on after every start.
    auto_chk_->setChecked(true);
    watch_ = files_.load_watch();
    render();
    if (!watch_.empty())
        refresh(true);
}

MarketPage::~MarketPage()
{
    stop_workers(15000);
}

bool MarketPage::trading_session() const
{
    return _market_trading_session(host_.now(), host_.holiday_type);
}

QString MarketPage::status_text() const
{
    return status_->text();
}

void MarketPage::set_status(const QString& text)
{
    status_->setText(text);
}

QColor MarketPage::setting_color(const char* key, const char* fallback) const
{
    const auto it = settings_.find(key);
    const QColor c(it != settings_.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                            : QString::fromLatin1(fallback));
    return c.isValid() ? c : QColor(QString::fromLatin1(fallback));
}

void MarketPage::apply_table_style()
{
    const QColor bg = setting_color("bg_color", "#ffffff");
    const QString text = _contrast_text(bg, setting_color("text_color", "#333333"));
    const QString head = _contrast_text(bg, setting_color("header_color", "#333333"));
    // Table and header on bg; cell text in the text colour; border, grid,
    // header text and header borders in the header colour.
    set_widget_style_sheet(table_, QStringLiteral("QTableWidget { background-color: %1; border: 1px solid %2;"
                                                  " border-radius: 0px; gridline-color: %2; color: %3; }"
                                                  " QTableWidget QTableCornerButton::section { background-color: %1;"
                                                  " border: 1px solid %2; border-radius: 0px; }"
                                                  " QHeaderView::section { background-color: %1; color: %2;"
                                                  " border: 1px solid %2; border-radius: 0px; font-weight: normal;"
                                                  " padding: 0px; }")
                                   .arg(bg.name(), head, text));
    set_widget_style_sheet(search_list_, QStringLiteral("QListWidget { background-color: %1; border: 1px solid %2;"
                                                        " border-radius: 4px; color: %3; max-height: 180px; }"
                                                        " QListWidget::item { padding: 4px 8px; }"
                                                        " QListWidget::item:hover { background-color: rgba(74,134,255,0.18); }")
                                         .arg(bg.name(), head, text));
}

void MarketPage::apply_theme(const QColor& accent_in)
{
    const QColor accent = accent_in.isValid() ? accent_in : QColor(Qt::black);
    QColor hover = accent;
    hover.setAlphaF(0.12);
    const QString hover_css = QStringLiteral("rgba(%1,%2,%3,0.12)").arg(hover.red()).arg(hover.green()).arg(hover.blue());
    const QString button = QStringLiteral("QPushButton { padding: 5px 12px; border: 1px solid %1; border-radius: 4px;"
                                          " background-color: transparent; color: %1; }"
                                          " QPushButton:hover { background-color: %2; }")
                               .arg(accent.name(), hover_css);
    for (QPushButton* b : {search_btn_, refresh_btn_, import_btn_, export_btn_, settings_btn_})
        if (b)
            set_widget_style_sheet(b, button);
    const QString plain = QStringLiteral("color: %1; background-color: transparent;").arg(accent.name());
    // The box is drawn in the accent too: the platform's own box vanishes on
    // the translucent tools background. Checked, it holds a filled square.
    set_widget_style_sheet(auto_chk_, QStringLiteral("QCheckBox { %1 }"
                                                     " QCheckBox::indicator { width: 12px; height: 12px;"
                                                     " border: 1px solid %2; border-radius: 3px; padding: 2px;"
                                                     " background-color: transparent; }"
                                                     " QCheckBox::indicator:checked { background-color: %2;"
                                                     " background-clip: content; }")
                                          .arg(plain, accent.name()));
    set_widget_style_sheet(status_, plain);
    set_widget_style_sheet(search_edit_, QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px;"
                                                        " padding: 5px 8px; background-color: #ffffff; color: #333333; }"
                                                        " QLineEdit:focus { border-color: %1; }")
                                             .arg(accent.name()));
}

MarketNetWorker* MarketPage::worker(const QString& mode)
{
    if (!MarketNetWorker::is_mode(mode))
        throw std::invalid_argument("unknown market worker mode: '" + mode.toStdString() + "'");
    if (MarketNetWorker* existing = workers_[mode])
        return existing;
    auto* w = new MarketNetWorker(mode, host_.fetch, this);
    connect(w, &MarketNetWorker::data_ready, this,
            [this, mode](quint64 request, const MarketWorkerValue& value) { on_data(mode, request, value); },
            Qt::QueuedConnection);
    if (mode == QLatin1String("quotes") || mode == QLatin1String("search"))
        connect(w, &MarketNetWorker::error_occurred, this,
                [this](quint64 request, const QString& text) { on_error(request, text); }, Qt::QueuedConnection);
    start_thread(w);
    workers_[mode] = w;
    return w;
}

void MarketPage::start_worker(const QString& mode, MarketWorkerRequest request)
{
    if (mode == QLatin1String("quotes")) {
        if (fetching_)
            return;
        fetching_ = true;
    }
    worker(mode)->submit(std::move(request));
}

void MarketPage::refresh(bool force)
{
    const bool show_curve = settings_.value("show_curve", true);
    if (!force && !trading_session()) {
        if (show_curve)
            refresh_sparks();
        const double now = host_.now().toMSecsSinceEpoch() / 1000.0;
        if (off_hours_hint_ < now - 60) {
            off_hours_hint_ = now;
            set_status(QStringLiteral("休市中（保持最新数据）"));
        }
        return;
    }
    QStringList keys;
    for (const WatchItem& w : watch_)
        keys << w.key;
    if (keys.isEmpty())
        return;
    const quint64 number = ++next_request_;
    if (!fetching_)
        latest_quotes_ = number;
    start_worker(QStringLiteral("quotes"), {number, keys, {}});
    if (show_curve)
        refresh_sparks();
    auto_refresh_open_chart();
}

void MarketPage::auto_refresh_open_chart()
{
    if (!chart_ || !chart_->isVisible() || chart_->mode() != QLatin1String("minute") || chart_->code().isEmpty())
        return;
    if (!trading_session())
        return;
    const QString code = chart_->code();
    if (const auto sp = sparks_.find(code); sp != sparks_.end() && sp->second.ts != 0
                                            && host_.fetch.wall_now() - sp->second.ts < 60)
        return;
    worker(QStringLiteral("sparks"))->submit({++next_request_, {code}, {}});
}

void MarketPage::refresh_sparks(bool force)
{
    const double now = host_.now().toMSecsSinceEpoch() / 1000.0;
    if (!force && now - sparks_ts_ < 60)
        return;
    if (watch_.empty())
        return;
    if (MarketNetWorker* w = workers_[QStringLiteral("sparks")]; w && w->is_busy())
        return;
    sparks_ts_ = now;
    QStringList keys;
    for (const WatchItem& item : watch_)
        keys << item.key;
    worker(QStringLiteral("sparks"))->submit({++next_request_, keys, {}});
}

void MarketPage::refresh_klines(bool force)
{
    const double now = host_.now().toMSecsSinceEpoch() / 1000.0;
    if (!force && now - klines_ts_ < 180)
        return;
    if (watch_.empty())
        return;
    if (MarketNetWorker* w = workers_[QStringLiteral("klines")]; w && w->is_busy())
        return;
    klines_ts_ = now;
    QStringList keys;
    for (const WatchItem& item : watch_)
        keys << item.key;
    worker(QStringLiteral("klines"))->submit({++next_request_, keys, {}});
}

void MarketPage::on_data(const QString& mode, quint64 request, const MarketWorkerValue& value)
{
    if (mode == QLatin1String("quotes")) {
        fetching_ = false;
        if (request != latest_quotes_)
            return;  // an answer to an older request
        quotes_ = std::get<QuoteMap>(value);
        render();
        set_status(QStringLiteral("行情已更新 ") + host_.now().toString(QStringLiteral("HH:mm:ss")));
    } else if (mode == QLatin1String("search")) {
        if (request == latest_search_)
            show_search(std::get<std::vector<SearchHit>>(value));
    } else if (parked_) {
        return;  // a chart answer that left before parking must not refill the caches
    } else if (mode == QLatin1String("sparks")) {
        on_sparks(std::get<SparkMap>(value));
    } else {
        const double now = host_.now().toMSecsSinceEpoch() / 1000.0;
        for (const auto& [key, rows] : std::get<KlineMap>(value))
            klines_[key] = {rows, now};
    }
}

void MarketPage::on_sparks(const SparkMap& data)
{
    for (const auto& [key, entry] : data) {
        if (entry.pts.empty())
            continue;
        sparks_[key] = entry;
        // The open intraday chart of this code follows the new series.
        if (chart_ && chart_->isVisible() && chart_->mode() == QLatin1String("minute") && chart_->code() == key) {
            chart_->set_intraday(entry.pts, entry.pre);
            chart_->redraw();
            chart_->raise();
        }
    }
    if (!data.empty() && settings_.value("show_curve", true))
        recurve();
    spark_schedule_retry();
}

QStringList MarketPage::spark_missing() const
{
    QStringList missing;
    for (const WatchItem& item : watch_) {
        const auto found = sparks_.find(item.key);
        if (found == sparks_.end() || found->second.pts.empty())
            missing << item.key;
    }
    return missing;
}

void MarketPage::spark_schedule_retry()
{
    if (!host_.defer || !settings_.value("show_curve", true) || watch_.empty())
        return;
    const QStringList missing = spark_missing();
    if (missing.isEmpty()) {
        spark_retry_n_ = 0;
        return;
    }
    if (spark_retry_n_ >= kSparkRetryMax)
        return;
    ++spark_retry_n_;
    const QPointer<MarketPage> page(this);
    host_.defer(kSparkRetryDelayMs, safe_slot(QStringLiteral("MarketPage.spark_retry"), [page, missing] {
                    if (page)
                        page->spark_retry(missing);
                }),
                QStringLiteral("market_spark_retry"));
}

void MarketPage::spark_retry(const QStringList& missing)
{
    if (parked_ || !settings_.value("show_curve", true))
        return;
    const QStringList still = spark_missing();
    QStringList keys;
    for (const QString& key : missing)
        if (still.contains(key))
            keys << key;
    if (!keys.isEmpty())
        worker(QStringLiteral("sparks"))->submit({++next_request_, keys, {}});
}

void MarketPage::on_error(quint64, const QString& text)
{
    fetching_ = false;
    const QString shown = text.isEmpty() ? QStringLiteral("未知错误") : text;
    set_status(QStringLiteral("获取失败：") + shown);
    market_log_line(QStringLiteral("market %1").arg(text));
}

void MarketPage::do_search()
{
    const QString kw = search_edit_->text().trimmed();
    if (kw.isEmpty()) {
        search_list_->clear();
        search_list_->hide();
        return;
    }
    latest_search_ = ++next_request_;
    start_worker(QStringLiteral("search"), {latest_search_, {}, kw});
}

void MarketPage::show_search(const std::vector<SearchHit>& hits)
{
    search_list_->clear();
    if (hits.empty()) {
        search_list_->hide();
        set_status(QStringLiteral("未找到匹配的股票。"));
        return;
    }
    for (size_t i = 0; i < hits.size() && i < static_cast<size_t>(kSearchRows); ++i) {
        const SearchHit& h = hits[i];
        auto* item = new QListWidgetItem(QStringLiteral("%1  %2  (%3)").arg(h.name, h.code, h.market.toUpper()));
        item->setData(Qt::UserRole, QStringList{h.key, h.code, h.name, h.market});
        search_list_->addItem(item);
    }
    search_list_->show();
}

void MarketPage::search_clicked(QListWidgetItem* item)
{
    if (!item)
        return;
    const QStringList hit = item->data(Qt::UserRole).toStringList();
    if (hit.size() < 4)
        return;
    add_watch(hit[0], hit[2], hit[1]);
    search_list_->clear();
    search_list_->hide();
    search_edit_->clear();
    search_timer_->stop();
}

void MarketPage::save()
{
    try {
        files_.save_watch(watch_);
    } catch (const std::exception& e) {
        set_status(save_failure_text(e));
    }
}

void MarketPage::add_watch(const QString& key, const QString& name, const QString& code)
{
    if (std::any_of(watch_.begin(), watch_.end(), [&](const WatchItem& w) { return w.key == key; })) {
        set_status(QStringLiteral("已在自选股中：") + key);
        return;
    }
    watch_.push_back({key, name, code, false});
    save();
    render_soon();
    refresh(true);
    refresh_sparks(true);
}

void MarketPage::remove(const QString& key)
{
    watch_.erase(std::remove_if(watch_.begin(), watch_.end(), [&](const WatchItem& w) { return w.key == key; }),
                 watch_.end());
    quotes_.erase(key);
    save();
    render_soon();
}

void MarketPage::toggle_pin(const QString& key)
{
    for (WatchItem& w : watch_) {
        if (w.key == key) {
            w.pinned = !w.pinned;
            break;
        }
    }
    save();
    render_soon();
}

void MarketPage::toggle_auto(int state)
{
    const int secs = market_interval_seconds(settings_);
    if (state != 0) {
        market_timer_->start(secs * 1000);
        if (trading_session()) {
            refresh(true);
            set_status(QStringLiteral("自动刷新：开市每 %1 秒").arg(secs));
        } else {
            set_status(QStringLiteral("自动刷新：休市中（保持最新）"));
        }
    } else {
        market_timer_->stop();
        set_status(QStringLiteral("已停止自动刷新"));
    }
}

void MarketPage::park()
{
    if (parked_)
        return;
    parked_ = true;
    auto_before_park_ = market_timer_->isActive();
    market_timer_->stop();
    sparks_.clear();
    klines_.clear();
    sparks_ts_ = 0;
    klines_ts_ = 0;
    spark_retry_n_ = 0;
    for (const QPointer<QWidget>& widget : pool_[QStringLiteral("curve")]) {
        if (auto* label = qobject_cast<QLabel*>(widget.data())) {
            label->clear();
            label->setProperty(kMarketSparkDrawnProperty, QString());
        }
    }
}

void MarketPage::resume()
{
    if (!parked_)
        return;
    parked_ = false;
    spark_retry_n_ = 0;
    if (settings_.value("show_curve", true))
        refresh_sparks(true);
    if (auto_before_park_)
        market_timer_->start(market_interval_seconds(settings_) * 1000);
}

void MarketPage::on_show()
{
    resume();
    if (!watch_.empty())
        refresh();
}

void MarketPage::import_watch()
{
    const QString path = zh_get_open_file_name(window(), QStringLiteral("导入自选股"), QString(),
                                               QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"));
    if (!path.isEmpty())
        import_from(path);
}

void MarketPage::export_watch()
{
    const QString path = zh_get_save_file_name(window(), QStringLiteral("导出自选股"), QStringLiteral("watchlist.txt"),
                                               QStringLiteral("文本文件 (*.txt);;所有文件 (*.*)"));
    if (!path.isEmpty())
        export_to(path);
}

void MarketPage::import_from(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        set_status(QStringLiteral("读取失败：") + file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        set_status(QStringLiteral("读取失败：文件不是 UTF-8 文本"));
        return;
    }
    static const QRegularExpression separators(QStringLiteral("[\\s,，;；]+"));
    int added = 0;
    for (const QString& token : text.split(separators, Qt::SkipEmptyParts)) {
        const std::optional<QString> key = _market_normalize_code(token);
        if (!key || std::any_of(watch_.begin(), watch_.end(), [&](const WatchItem& w) { return w.key == *key; }))
            continue;
        watch_.push_back({*key, QString(), QString(), false});
        ++added;
    }
    save();
    render_soon();
    refresh(true);
    set_status(QStringLiteral("已导入 %1 只。").arg(added));
}

void MarketPage::export_to(const QString& path)
{
    QByteArray bytes;
    for (const WatchItem& w : watch_)
        bytes += w.key.toUtf8() + '\n';
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        set_status(QStringLiteral("导出失败：") + file.errorString());
        return;
    }
    file.close();
    set_status(QStringLiteral("已导出 %1 只到 %2").arg(watch_.size()).arg(QFileInfo(path).fileName()));
}

void MarketPage::on_header_clicked(int column)
{
    if (column != 1 && (column < 3 || column > 8)) {
        show_sort_indicator();
        return;
    }
    if (sort_col_ == column) {
        sort_dir_ = sort_dir_ == QLatin1String("desc") ? QStringLiteral("asc") : QStringLiteral("desc");
    } else {
        sort_col_ = column;
        sort_dir_ = column >= 4 ? QStringLiteral("desc") : QStringLiteral("asc");
    }
    show_sort_indicator();
    render_soon();
}

void MarketPage::show_sort_indicator()
{
    // Set after every header click: the header moves its arrow by itself,
    // also onto columns that do not sort.
    QHeaderView* header = table_->horizontalHeader();
    header->setSortIndicatorShown(sort_col_.has_value());
    if (sort_col_)
        header->setSortIndicator(*sort_col_, sort_dir_ == QLatin1String("desc") ? Qt::DescendingOrder
                                                                                : Qt::AscendingOrder);
}

void MarketPage::on_cell_clicked(int row, int column)
{
    if (column != 0 && column != 9)
        return;
    const std::optional<WatchItem> w = row_watch(row);
    if (!w)
        return;
    if (column == 0)
        toggle_pin(w->key);
    else
        remove(w->key);
}

void MarketPage::on_cell_entered(int row, int column)
{
    hover_row_ = row;
    update_pin_visibility();
    chart_hover(row, column);
}

void MarketPage::build_chart_window()
{
    MarketChartHost host;
    host.owner_geometry = [this] { return window()->geometry(); };
    host.screen_area = [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    };
    host.setting_text = [this](const char* key, const char* fallback) {
        const auto it = settings_.find(key);
        return it != settings_.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                        : QString::fromLatin1(fallback);
    };
    host.wall_now = host_.fetch.wall_now;
    host.log_err = [](const QString& line) { market_log_line(line); };
    host.sparks = &sparks_;
    host.klines = &klines_;
    host.fetch = host_.chart_fetch;
    chart_ = std::make_unique<MarketChartWindow>(std::move(host));
    chart_show_timer_ = new QTimer(this);
    chart_show_timer_->setSingleShot(true);
    connect(chart_show_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("MarketPage._market_show_deferred"), [this] { show_deferred(); }));
    chart_hide_timer_ = new QTimer(this);
    chart_hide_timer_->setSingleShot(true);
    connect(chart_hide_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("MarketPage._market_hide_chart"), [this] { hide_chart(); }));
    chart_->on_enter_ = [this] {
        chart_hide_timer_->stop();
        chart_show_timer_->stop();
    };
    chart_->on_leave_ = [this] { chart_hide_timer_->start(200); };
}

void MarketPage::chart_hover(int row, int column)
{
    if (!settings_.value("hover_chart", true)) {
        hide_chart();
        return;
    }
    const std::optional<WatchItem> w = row_watch(row);
    if (!w || (column != 1 && column != 2)) {
        chart_hide_soon();
        return;
    }
    const QString mode = column == 1 ? QStringLiteral("kline") : QStringLiteral("minute");
    chart_hide_timer_->stop();
    // Resting again on the cell of the chart shown changes nothing: the
    // user's zoom and pan stay.
    if (chart_->isVisible() && chart_want_ == std::pair(mode, w->key))
        return;
    chart_hover_ = std::make_tuple(mode, w->key, market_page_name(*w, quotes_));
    chart_show_timer_->start(1000);
}

void MarketPage::show_deferred()
{
    if (!chart_hover_)
        return;
    const auto& [mode, key, name] = *chart_hover_;
    chart_want_ = std::pair(mode, key);
    std::optional<SparkEntry> data;
    if (const auto it = sparks_.find(key); mode == QLatin1String("minute") && it != sparks_.end() && !it->second.pts.empty())
        data = it->second;
    chart_->show_chart(mode, key, name, data);
}

void MarketPage::hide_chart()
{
    chart_want_.reset();
    chart_hover_.reset();
    chart_show_timer_->stop();
    chart_hide_timer_->stop();
    chart_->hide();
}

void MarketPage::chart_hide_soon()
{
    chart_show_timer_->stop();
    chart_hover_.reset();
    if (chart_->isVisible())
        chart_hide_timer_->start(200);
}

std::optional<WatchItem> MarketPage::row_watch(int row) const
{
    if (row < 0 || row >= static_cast<int>(ordered_.size()))
        return std::nullopt;
    return ordered_[static_cast<size_t>(row)];
}

void MarketPage::open_settings()
{
    if (settings_open_)
        return;
    settings_open_ = true;
    if (!host_.defer) {
        open_settings_now();
        return;
    }
    const QPointer<MarketPage> page(this);
    host_.defer(0, safe_slot(QStringLiteral("MarketPage.settings"), [page] {
                    if (page)
                        page->open_settings_now();
                }),
                QStringLiteral("market_settings"));
}

void MarketPage::open_settings_now()
{
    struct ClearOpenFlag {
        bool& flag_;
        ~ClearOpenFlag() { flag_ = false; }
    } clear_open{settings_open_};
    if (!run_market_settings_dialog(window(), settings_))
        return;
    QString failure;
    try {
        files_.save_settings(settings_);
    } catch (const std::exception& e) {
        failure = QStringLiteral("设置保存失败：") + setting_save_cause(e);
        set_status(failure);
    }
    apply_table_style();
    apply_columns();
    render_soon();
    if (auto_chk_->isChecked())
        market_timer_->setInterval(market_interval_seconds(settings_) * 1000);
    if (failure.isEmpty())
        set_status(QStringLiteral("设置已保存"));
}

void MarketPage::render_soon()
{
    if (!host_.defer) {
        render();
        return;
    }
    const QPointer<MarketPage> page(this);
    host_.defer(0, safe_slot(QStringLiteral("MarketPage.render"), [page] {
                    if (page)
                        page->render();
                }),
                QStringLiteral("market_render"));
}

void MarketPage::reset_cell_widgets()
{
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c : {0, 2, 9})
            if (table_->cellWidget(r, c))
                table_->removeCellWidget(r, c);
    for (auto& [kind, list] : pool_)
        for (QPointer<QWidget>& w : list)
            if (w)
                w->deleteLater();
    pool_.clear();
}

QWidget* MarketPage::pooled(const QString& kind, int row)
{
    std::vector<QPointer<QWidget>>& list = pool_[kind];
    while (static_cast<int>(list.size()) <= row) {
        QWidget* made = nullptr;
        if (kind == QLatin1String("pin")) {
            auto* pin = market_page_flat_button(QString(), QStringLiteral("置顶 / 取消置顶"));
            pin->setIconSize(QSize(18, 18));
            // The icon is kept on the button: it shows only on pinned or hovered rows.
            pin->setProperty(kMarketPinIconProperty, QVariant::fromValue(create_top_icon(pin_color_, 18)));
            made = pin;
        } else if (kind == QLatin1String("del")) {
            made = market_page_flat_button(QStringLiteral("×"), QStringLiteral("删除"));
            set_widget_style_sheet(made, QStringLiteral("border: none; background: transparent; color: %1;")
                                             .arg(pin_color_.name()));
        } else {
            auto* label = new QLabel;
            label->setAlignment(Qt::AlignCenter);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            made = label;
        }
        ++widgets_created_;
        list.emplace_back(made);
    }
    return list[static_cast<size_t>(row)];
}

void MarketPage::draw_curve(QLabel* label, const QString& key, const QColor& up, const QColor& down)
{
    const auto sp = sparks_.find(key);
    if (sp != sparks_.end() && !sp->second.pts.empty()) {
        const int sw = std::max(8, table_->columnWidth(2) - 4);
        const int sh = std::max(12, kMarketRowHeight - 4);
        // A sparkline is drawn again only when its series, size or colours
        // changed: a quote refresh leaves most of them alone.
        const QString drawn = QStringLiteral("%1|%2|%3|%4x%5@%6|%7|%8")
                                  .arg(key)
                                  .arg(sp->second.ts, 0, 'g', 17)
                                  .arg(sp->second.pts.size())
                                  .arg(sw)
                                  .arg(sh)
                                  .arg(market_dpr())
                                  .arg(up.name(QColor::HexArgb), down.name(QColor::HexArgb));
        if (label->property(kMarketSparkDrawnProperty).toString() != drawn) {
            label->setPixmap(market_make_spark(sp->second, up, down, sw, sh));
            label->setProperty(kMarketSparkDrawnProperty, drawn);
        }
    } else if (!label->property(kMarketSparkDrawnProperty).toString().isEmpty() || !label->pixmap().isNull()) {
        label->clear();
        label->setProperty(kMarketSparkDrawnProperty, QString());
    }
}

void MarketPage::recurve()
{
    // Each curve drawn again from the cache at the column's current width.
    if (!table_ || !settings_.value("show_curve", true))
        return;
    const QColor up = setting_color("up_color", "#e53935");
    const QColor down = setting_color("down_color", "#2e7d32");
    for (int r = 0; r < table_->rowCount(); ++r) {
        const std::optional<WatchItem> w = row_watch(r);
        if (!w)
            continue;
        if (auto* label = qobject_cast<QLabel*>(table_->cellWidget(r, 2)))
            draw_curve(label, w->key, up, down);
    }
}

void MarketPage::render()
{
    // The selection follows its stock to wherever the new order puts it.
    const std::optional<WatchItem> selected =
        table_->selectionModel()->hasSelection() ? row_watch(table_->currentRow()) : std::nullopt;
    std::vector<WatchItem> pinned;
    std::vector<WatchItem> others;
    for (const WatchItem& w : watch_)
        (w.pinned ? pinned : others).push_back(w);
    if (sort_col_) {
        const int col = *sort_col_;
        const bool desc = sort_dir_ == QLatin1String("desc");
        std::stable_sort(others.begin(), others.end(), [&](const WatchItem& a, const WatchItem& b) {
            const auto ka = market_sort_key(a, quotes_, col);
            const auto kb = market_sort_key(b, quotes_, col);
            return desc ? kb < ka : ka < kb;
        });
    }
    ordered_ = pinned;
    ordered_.insert(ordered_.end(), others.begin(), others.end());

    const bool show_curve = settings_.value("show_curve", true);
    const std::pair<int, bool> key{static_cast<int>(ordered_.size()), show_curve};
    if (!struct_key_ || *struct_key_ != key) {
        reset_cell_widgets();
        table_->setRowCount(key.first);
        struct_key_ = key;
    }
    apply_columns();

    const QColor up = setting_color("up_color", "#e53935");
    const QColor down = setting_color("down_color", "#2e7d32");
    const QColor text = setting_color("text_color", "#333333");
    // The pin icon and the delete cross take the colour the table's text is
    // shown in, so they stay visible on a dark table as on a light one.
    pin_color_ = QColor(_contrast_text(setting_color("bg_color", "#ffffff"), text));
    for (int r = 0; r < static_cast<int>(ordered_.size()); ++r) {
        const WatchItem& w = ordered_[static_cast<size_t>(r)];
        const auto qi = quotes_.find(w.key);
        const QuoteRecord* q = qi == quotes_.end() ? nullptr : &qi->second;
        const QString dashes = QStringLiteral("--");
        const QString values[] = {market_page_name(w, quotes_), market_page_code(w, quotes_), q ? q->price : dashes,
                                  q ? q->pct : dashes,          q ? q->change : dashes,     q ? q->turnover : dashes,
                                  q ? q->vrr : dashes};
        const int columns[] = {1, 3, 4, 5, 6, 7, 8};
        if (QWidget* pin = pooled(QStringLiteral("pin"), r); table_->cellWidget(r, 0) != pin)
            table_->setCellWidget(r, 0, pin);
        for (int i = 0; i < 7; ++i) {
            QTableWidgetItem* item = table_->item(r, columns[i]);
            if (!item) {
                item = new QTableWidgetItem(values[i]);
                table_->setItem(r, columns[i], item);
            } else if (item->text() != values[i]) {
                item->setText(values[i]);
            }
            item->setTextAlignment(Qt::AlignCenter);
        }
        if (show_curve) {
            auto* label = static_cast<QLabel*>(pooled(QStringLiteral("curve"), r));
            if (table_->cellWidget(r, 2) != label)
                table_->setCellWidget(r, 2, label);
            draw_curve(label, w.key, up, down);
        }
        if (QWidget* del = pooled(QStringLiteral("del"), r); table_->cellWidget(r, 9) != del)
            table_->setCellWidget(r, 9, del);
        // Percent colour: up above 0, down below, text at 0; a cell without a
        // number goes back to the table's text colour.
        QTableWidgetItem* pct = table_->item(r, 5);
        const std::optional<double> v = q ? market_page_number(q->pct, QLatin1Char('%')) : std::nullopt;
        if (v)
            pct->setForeground(*v > 0 ? up : (*v < 0 ? down : text));
        else
            pct->setData(Qt::ForegroundRole, QVariant());
    }
    table_->horizontalHeader()->setFixedHeight(kMarketRowHeight);
    table_->verticalHeader()->setDefaultSectionSize(kMarketRowHeight);
    if (selected) {
        const auto at = std::find_if(ordered_.begin(), ordered_.end(),
                                     [&](const WatchItem& w) { return w.key == selected->key; });
        if (at == ordered_.end())
            table_->clearSelection();
        else if (const int row = static_cast<int>(at - ordered_.begin()); row != table_->currentRow())
            table_->selectRow(row);
    }
    update_pin_visibility();
    if (parked_)
        return;  // parked: no chart fetches until resumed
    if (show_curve && !watch_.empty())
        refresh_sparks();
    if (settings_.value("hover_chart", true) && !watch_.empty())
        refresh_klines();
}

void MarketPage::update_pin_visibility()
{
    for (int r = 0; r < table_->rowCount(); ++r) {
        const std::optional<WatchItem> w = row_watch(r);
        if (!w)
            continue;
        // The view shows its cell widgets whenever it lays them out, so a
        // button "hides" by showing no text.
        if (auto* pin = qobject_cast<QPushButton*>(table_->cellWidget(r, 0)))
            pin->setIcon(w->pinned || r == hover_row_ ? pin->property(kMarketPinIconProperty).value<QIcon>() : QIcon());
        if (auto* del = qobject_cast<QPushButton*>(table_->cellWidget(r, 9)))
            del->setText(r == hover_row_ ? QStringLiteral("×") : QString());
    }
}

void MarketPage::apply_columns()
{
    for (int c = 0; c < MARKET_COLUMNS; ++c)
        table_->setColumnHidden(c, !market_column_visible(settings_, c) || (c == 2 && !settings_.value("show_curve", true)));
    resize_columns();
}

void MarketPage::resize_columns()
{
    std::array<bool, MARKET_COLUMNS> visible{};
    std::array<int, MARKET_COLUMNS> current{};
    for (int c = 0; c < MARKET_COLUMNS; ++c) {
        visible[c] = !table_->isColumnHidden(c);
        current[c] = table_->columnWidth(c);
    }
    for (const auto& [c, w] : market_column_widths(table_->viewport()->width(), visible, current))
        table_->setColumnWidth(c, w);
}

void MarketPage::column_layout()
{
    resize_columns();
    recurve();
    recenter_chart();
}

void MarketPage::recenter_chart()
{
    // The open chart follows the main window: 90 % of its size, centred on it.
    if (!chart_ || !chart_->isVisible())
        return;
    try {
        chart_->center_on(window()->geometry());
        chart_->redraw();
    } catch (const std::exception&) {
        // a window that cannot be placed keeps its place
        _log_exc(QStringLiteral("MarketPage.recenter_chart"));
    }
}

void MarketPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    col_timer_->start(0);
}

bool MarketPage::eventFilter(QObject* watched, QEvent* event)
{
    if (table_ && (watched == table_ || watched == table_->viewport())) {
        if (event->type() == QEvent::Resize) {
            col_timer_->start(0);
        } else if (event->type() == QEvent::Leave && watched == table_->viewport()) {
            chart_hide_soon();
            if (hover_row_ != -1) {
                hover_row_ = -1;
                update_pin_visibility();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MarketPage::stop_refresh_timer()
{
    market_timer_->stop();
}

std::vector<MarketWorkerHandle> MarketPage::workers() const
{
    std::vector<MarketWorkerHandle> out;
    for (const char* mode : {"sparks", "klines", "quotes", "search"}) {
        const auto it = workers_.find(QString::fromLatin1(mode));
        if (it != workers_.end() && it->second) {
            QPointer<MarketNetWorker> w = it->second;
            out.push_back({w.data(), [w] {
                               if (w)
                                   w->stop();
                           }});
        }
    }
    return out;
}

std::optional<MarketWorkerHandle> MarketPage::chart_worker() const
{
    if (!chart_ || !chart_->worker())
        return std::nullopt;
    QPointer<MarketChartWorker> w = chart_->worker();
    return MarketWorkerHandle{w.data(), [w] {
                                  if (w)
                                      w->stop();
                              }};
}

void MarketPage::close_chart_window()
{
    if (chart_)
        hide_chart();
}

bool MarketPage::stop_workers(int wait_ms)
{
    stop_refresh_timer();
    bool all_ended = !chart_ || chart_->stop_worker(wait_ms);
    for (auto& [mode, w] : workers_) {
        if (!w)
            continue;
        w->stop();
        if (!w->wait(wait_ms)) {
            // A running thread is never destroyed: let it go with its parent's
            // blessing removed, and say so.
            all_ended = false;
            w->setParent(nullptr);
            market_log_line(QStringLiteral("market worker %1 still running at shutdown").arg(mode));
        }
    }
    return all_ended;
}

}  // namespace brindle

#include "moc_market_page.cpp"

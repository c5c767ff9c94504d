// Construction of the backtest page: the tab row, K-line tab, chart tabs,
// trade table, help tab, rank side panel and expand strip, the popup's hide
// timer, the data client, and every signal connection of these widgets.
#include "Calendar/backtest/bt_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_resize_apply_filter.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/tool_page_sheets.h"
#include "Calendar/core/widgets/tool_page_style.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "bt_core/tickvault_client.h"

namespace brindle {

namespace bt_page {

const char* const kTradeHeaders[12] = {"序号",   "时间", "代码", "方向", "价格",   "数量",
                                       "持仓量", "金额", "费用", "现金", "总资产", "仓位%"};
// Header sections painted light: over the page's transparent background the
// default sections would show black.
const char* const kHeaderSheet =
    "QHeaderView::section { background-color: #f3f3f3; color: #333333; border: none; "
    "border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; padding: 3px 6px; }";
const char* const kRankHeaders[6] = {"网格%", "比例%", "总收益%", "年化%", "夏普", "交易次数"};

} // namespace bt_page

BacktestPage::BacktestPage(BacktestPageHost host, QWidget* parent, BtPageBuild build)
    : QWidget(parent), host_(std::move(host)), results_(std::make_unique<BtResultSlots>()),
      popup_(std::make_unique<BtPopupSlots>())
{
    qRegisterMetaType<BtRunPayload>();
    // Built top-down: each container is in its parent before anything is put
    // in it. Under the window's style sheet every move of a built subtree
    // into a new parent polishes the whole subtree again.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 0, 6);
    ui_.bt_body = new QSplitter(Qt::Horizontal, this);
    root->addWidget(ui_.bt_body, 1);
    ui_.bt_body->setChildrenCollapsible(false);
    ui_.bt_results = new QTabWidget(ui_.bt_body);
    ui_.bt_body->addWidget(ui_.bt_results);
    ui_.bt_results->setDocumentMode(true);
    set_widget_style_sheet(ui_.bt_results, QStringLiteral("QTabBar::tab{min-height:30px; padding:5px 12px;}"));

    ui_.bt_param_scroll = new QScrollArea;
    ui_.bt_param_scroll->setObjectName(QStringLiteral("_bt_param_scroll"));
    ui_.bt_param_scroll->setWidgetResizable(true);
    ui_.bt_param_scroll->setFrameShape(QFrame::NoFrame);
    ui_.bt_results->addTab(ui_.bt_param_scroll, QStringLiteral("参数设置"));
    auto* param_page = new QWidget;
    ui_.bt_param_scroll->setWidget(param_page);
    _bt_build_param_page(param_page);
    if (build == BtPageBuild::whole)
        build_rest();
}

void BacktestPage::build_rest()
{
    if (rest_built_)
        return;
    rest_built_ = true;
    add_later_tab(_bt_build_kline_tab(), QStringLiteral("K线买卖点"));
    ui_.bt_equity_canvas = new BtCanvas;
    add_later_tab(ui_.bt_equity_canvas, QStringLiteral("资金曲线"));
    ui_.bt_cmp_canvas = new BtCanvas;
    add_later_tab(ui_.bt_cmp_canvas, QStringLiteral("策略对比"));
    _bt_build_trade_table();
    add_later_tab(ui_.bt_trade_table, QStringLiteral("交易明细"));
    ui_.bt_dd_canvas = new BtCanvas;
    add_later_tab(ui_.bt_dd_canvas, QStringLiteral("年最大回撤"));
    ui_.bt_help_text = new QTextEdit;
    add_later_tab(ui_.bt_help_text, QStringLiteral("使用说明"));
    ui_.bt_help_text->setReadOnly(true);
    ui_.bt_help_text->setMinimumHeight(420);
    // The help's colours are fixed for a light page: under them it keeps a
    // light ground of its own, whatever the skin leaves behind the page.
    set_widget_style_sheet(ui_.bt_help_text, QStringLiteral("QTextEdit { background-color: #ffffff; }"));
    _bt_fill_help_text();
    connect(ui_.bt_results, &QTabWidget::currentChanged, this,
            [this](int index) { place_pending_tab(ui_.bt_results->widget(index)); });

    ui_.bt_body->setStretchFactor(0, 1);
    _bt_build_side_panel();
    ui_.bt_body->setStretchFactor(1, 0);
    _bt_build_expand_strip();
    ui_.bt_body->setStretchFactor(2, 0);
    ui_.bt_body->setSizes({600, bt_side_min_w_.value_or(300), 20});
    connect(
        ui_.bt_body, &QSplitter::splitterMoved, this,
        safe_slot(QStringLiteral("BacktestPage._bt_on_splitter_moved"), [this](int, int) { _bt_on_splitter_moved(); }));

    bt_client_ = host_.make_client ? host_.make_client()
                                   : std::make_shared<bt::TickvaultClient>(std::nullopt, std::nullopt, 12.0, true);

    connect(
        ui_.bt_type, &QComboBox::currentIndexChanged, this,
        safe_slot(QStringLiteral("BacktestPage._bt_on_type_changed"), [this](int idx) { _bt_on_type_changed(idx); }));
    _bt_on_type_changed(ui_.bt_type->currentIndex());

    if (host_.defer)
        defer_next_placement();
    else
        while (!pending_tabs_.empty())
            place_next_pending_tab();
}

void BacktestPage::add_later_tab(QWidget* content, const QString& title)
{
    auto* holder = new QWidget(ui_.bt_results);
    ui_.bt_results->addTab(holder, title);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    pending_tabs_.push_back({holder, std::unique_ptr<QWidget>(content)});
}

void BacktestPage::place_pending_tab(QWidget* holder)
{
    const auto it = std::find_if(pending_tabs_.begin(), pending_tabs_.end(),
                                 [holder](const PendingTab& t) { return t.holder == holder; });
    if (it == pending_tabs_.end())
        return;
    QWidget* content = it->content.release();
    pending_tabs_.erase(it);
    holder->layout()->addWidget(content);
    // Shown now, not on the layout's later turn: a chosen tab is never blank.
    content->show();
}

void BacktestPage::place_next_pending_tab()
{
    if (pending_tabs_.empty())
        return;
    place_pending_tab(pending_tabs_.front().holder);
    if (!pending_tabs_.empty() && host_.defer)
        defer_next_placement();
}

void BacktestPage::defer_next_placement()
{
    // One tab a turn, a little apart: the window answers between them
    // (due at once, the next would run in the same stretch).
    host_.defer(
        10,
        [page = QPointer<BacktestPage>(this)] {
            if (page)
                page->place_next_pending_tab();
        },
        QStringLiteral("bt_place_tabs"));
}

BacktestPage::~BacktestPage()
{
    // Runs still going keep their own client and gate; they must not report
    // to a page that is gone.
    for (const QPointer<BtWorker>& w : running_)
        if (w)
            disconnect_worker(w);
}

void BacktestPage::set_result_slots(std::unique_ptr<BtResultSlots> views)
{
    results_ = views ? std::move(views) : std::make_unique<BtResultSlots>();
    results_->apply_trade_col_widths();
    // Themed before the first show, which then finds the sheets in place.
    results_->apply_theme();
}

void BacktestPage::restyle(const ToolPageStyle& style)
{
    const QString command = tools_cmd_btn_style(style.command_ink.name());
    set_widget_style_sheet(ui_.bt_side_collapse_btn, command);
    set_widget_style_sheet(ui_.bt_side_expand_btn, command);
    results_->apply_theme();
}

void BacktestPage::set_popup_slots(std::unique_ptr<BtPopupSlots> controller)
{
    popup_ = controller ? std::move(controller) : std::make_unique<BtPopupSlots>();
}

QWidget* BacktestPage::_bt_build_kline_tab()
{
    bt_kline_lbl_ = new QLabel(QStringLiteral("回测后展示 K线买卖点\n(选择某只股票)"));
    bt_kline_lbl_->setAlignment(Qt::AlignCenter);
    ui_.bt_kline_canvas = new BtCanvas;

    connect(ui_.bt_kline_canvas, &BtCanvas::minuteRequested, this,
            safe_slot(QStringLiteral("BacktestPage._bt_show_minute_popup"),
                      [this](int index) { popup_->show_minute_popup(index); }));
    connect(ui_.bt_kline_canvas, &BtCanvas::minuteHidden, this,
            safe_slot(QStringLiteral("BacktestPage._bt_arm_hide_timer"), [this] { popup_->arm_hide_timer(260); }));
    connect(ui_.bt_kline_canvas, &BtCanvas::freqPicked, this,
            safe_slot(QStringLiteral("BacktestPage._bt_popup_pick_freq"),
                      [this](const QString& period) { popup_->pick_freq(period); }));

    ui_.bt_kline_stack = new QStackedWidget;
    ui_.bt_kline_stack->addWidget(bt_kline_lbl_);
    ui_.bt_kline_stack->addWidget(ui_.bt_kline_canvas);
    ui_.bt_kline_stack->setCurrentIndex(0);

    ui_.bt_stk_sel = new QComboBox;
    ui_.bt_stk_sel->setMinimumWidth(140);
    connect(
        ui_.bt_stk_sel, &QComboBox::currentIndexChanged, this,
        safe_slot(QStringLiteral("BacktestPage._bt_on_stk_switch"), [this](int index) { _bt_on_stk_switch(index); }));
    bt_zoom_lbl_ = new QLabel(QStringLiteral("滚轮缩放 / 拖拽平移"));

    auto* kline_page = new QWidget;
    auto* layout = new QVBoxLayout(kline_page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("展示股票:")));
    row->addWidget(ui_.bt_stk_sel);
    row->addStretch(1);
    row->addWidget(bt_zoom_lbl_);
    layout->addLayout(row);
    layout->addWidget(ui_.bt_kline_stack, 1);
    return kline_page;
}

void BacktestPage::_bt_build_trade_table()
{
    ui_.bt_trade_table = new QTableWidget(0, 12);
    QStringList headers;
    for (const char* h : bt_page::kTradeHeaders)
        headers << QString::fromUtf8(h);
    ui_.bt_trade_table->setHorizontalHeaderLabels(headers);
    ui_.bt_trade_table->setWordWrap(false);
    set_widget_style_sheet(ui_.bt_trade_table->horizontalHeader(), QString::fromUtf8(bt_page::kHeaderSheet));
    ui_.bt_trade_table->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < 12; ++c)
        ui_.bt_trade_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Interactive);

    bt_trade_resize_filter_ = new BtResizeApplyFilter([this] { results_->apply_trade_col_widths(); }, this);
    // The viewport, not the table: the table hears of its new size before
    // the viewport has it, and the columns are spread over the viewport.
    ui_.bt_trade_table->viewport()->installEventFilter(bt_trade_resize_filter_);
    connect(ui_.bt_trade_table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int old_size, int new_size) {
                results_->on_trade_col_resized(logical, old_size, new_size);
            });
    ui_.bt_trade_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui_.bt_trade_table->verticalHeader()->setVisible(false);
}

void BacktestPage::_bt_build_side_panel()
{
    ui_.bt_side = new QWidget(ui_.bt_body);
    ui_.bt_body->addWidget(ui_.bt_side);
    ui_.bt_side->setObjectName(QStringLiteral("_bt_side"));
    set_widget_style_sheet(ui_.bt_side, QStringLiteral("QWidget#_bt_side{border-left:1px solid #c8ccd4;}"));
    auto* layout = new QVBoxLayout(ui_.bt_side);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    ui_.bt_side_lbl = new QLabel(QStringLiteral("网格策略排名"), ui_.bt_side);
    ui_.bt_side_lbl->setAlignment(Qt::AlignCenter);
    ui_.bt_side_lbl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(ui_.bt_side_lbl, 1);
    ui_.bt_side_collapse_btn = new QPushButton(QStringLiteral("▶"), ui_.bt_side);
    ui_.bt_side_collapse_btn->setFixedSize(15, 30);
    ui_.bt_side_collapse_btn->setCursor(Qt::PointingHandCursor);
    ui_.bt_side_collapse_btn->setToolTip(QStringLiteral("折叠/隐藏右侧策略排名（向右）"));
    connect(ui_.bt_side_collapse_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("BacktestPage._bt_collapse_side"), [this](bool) { _bt_collapse_side(); }));
    header->addWidget(ui_.bt_side_collapse_btn);
    layout->addLayout(header);

    ui_.bt_rank = new QTableWidget(0, 6, ui_.bt_side);
    QStringList headers;
    for (const char* h : bt_page::kRankHeaders)
        headers << QString::fromUtf8(h);
    ui_.bt_rank->setHorizontalHeaderLabels(headers);
    QHeaderView* head = ui_.bt_rank->horizontalHeader();
    set_widget_style_sheet(head, QString::fromUtf8(bt_page::kHeaderSheet));
    const int last = ui_.bt_rank->columnCount() - 1;
    // All sections in one call: set one by one, every call measures every
    // fitted section again.
    head->setSectionResizeMode(QHeaderView::ResizeToContents);
    head->setSectionResizeMode(last, QHeaderView::Fixed);
    ui_.bt_rank->setColumnWidth(last, 76);
    ui_.bt_rank->verticalHeader()->setVisible(false);
    ui_.bt_rank->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui_.bt_rank->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_.bt_rank->setSelectionMode(QAbstractItemView::SingleSelection);
    ui_.bt_rank->setAlternatingRowColors(true);
    ui_.bt_rank->setShowGrid(true);
    ui_.bt_rank->setWordWrap(false);
    ui_.bt_rank->setCursor(Qt::PointingHandCursor);
    ui_.bt_rank->setToolTip(QStringLiteral("点击某一行查看该策略的图表与交易明细（★ 为你设置的变体）"));
    head->setStretchLastSection(false);
    head->setHighlightSections(false);
    ui_.bt_rank->setTextElideMode(Qt::ElideNone);
    ui_.bt_rank->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(ui_.bt_rank, &QTableWidget::currentCellChanged, this,
            safe_slot(QStringLiteral("BacktestPage._bt_rank_cell_changed"),
                      [this](int r, int c, int pr, int pc) { results_->rank_cell_changed(r, c, pr, pc); }));
    layout->addWidget(ui_.bt_rank, 1);
}

void BacktestPage::_bt_build_expand_strip()
{
    ui_.bt_side_expand = new QWidget(ui_.bt_body);
    ui_.bt_body->addWidget(ui_.bt_side_expand);
    ui_.bt_side_expand->setFixedWidth(16);
    auto* layout = new QVBoxLayout(ui_.bt_side_expand);
    layout->setContentsMargins(0, 0, 0, 0);
    ui_.bt_side_expand_btn = new QPushButton(QStringLiteral("◀"), ui_.bt_side_expand);
    ui_.bt_side_expand_btn->setFixedSize(15, 30);
    ui_.bt_side_expand_btn->setCursor(Qt::PointingHandCursor);
    ui_.bt_side_expand_btn->setToolTip(QStringLiteral("展开右侧策略排名"));
    connect(ui_.bt_side_expand_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("BacktestPage._bt_expand_side"), [this](bool) { _bt_expand_side(); }));
    layout->addWidget(ui_.bt_side_expand_btn);
    layout->addStretch(1);
    ui_.bt_side_expand->hide();
}

} // namespace brindle

#include "moc_bt_page.cpp"

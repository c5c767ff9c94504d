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
#include "Calendar/backtest/bt_trade_col_layout.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "bt_core/tickvault_client.h"

namespace brindle {

namespace bt_page {

const char* const kTradeHeaders[12] = {"序号", "时间", "代码", "方向", "价格", "数量",
                                       "持仓量", "金额", "费用", "现金", "总资产", "仓位%"};
// Header sections painted light: over the page's transparent background the
// default sections would show black.
const char* const kHeaderSheet =
    "QHeaderView::section { background-color: #f3f3f3; color: #333333; border: none; "
    "border-right: 1px solid #d8d8d8; border-bottom: 1px solid #d8d8d8; padding: 3px 6px; }";
const char* const kRankHeaders[6] = {"网格%", "比例%", "总收益%", "年化%", "夏普", "交易次数"};

} // namespace bt_page

BacktestPage::BacktestPage(BacktestPageHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)), results_(std::make_unique<BtResultSlots>()),
      popup_(std::make_unique<BtPopupSlots>())
{
    qRegisterMetaType<BtRunPayload>();
    _bt_body = new QSplitter(Qt::Horizontal);
    _bt_body->setChildrenCollapsible(false);
    bt_results = new QTabWidget;
    bt_results->setDocumentMode(true);
    set_widget_style_sheet(bt_results, QStringLiteral("QTabBar::tab{min-height:30px; padding:5px 12px;}"));

    _bt_param_scroll = new QScrollArea;
    _bt_param_scroll->setObjectName(QStringLiteral("_bt_param_scroll"));
    _bt_param_scroll->setWidgetResizable(true);
    _bt_param_scroll->setFrameShape(QFrame::NoFrame);
    _bt_param_scroll->setWidget(_bt_build_param_page());
    bt_results->addTab(_bt_param_scroll, QStringLiteral("参数设置"));

    bt_results->addTab(_bt_build_kline_tab(), QStringLiteral("K线买卖点"));
    bt_equity_canvas = new BtCanvas;
    bt_results->addTab(bt_equity_canvas, QStringLiteral("资金曲线"));
    bt_cmp_canvas = new BtCanvas;
    bt_results->addTab(bt_cmp_canvas, QStringLiteral("策略对比"));
    _bt_build_trade_table();
    bt_results->addTab(bt_trade_table, QStringLiteral("交易明细"));
    bt_dd_canvas = new BtCanvas;
    bt_results->addTab(bt_dd_canvas, QStringLiteral("年最大回撤"));
    bt_help_text = new QTextEdit;
    bt_help_text->setReadOnly(true);
    bt_help_text->setMinimumHeight(420);
    _bt_fill_help_text();
    bt_results->addTab(bt_help_text, QStringLiteral("使用说明"));

    _bt_body->addWidget(bt_results);
    _bt_body->setStretchFactor(0, 1);
    _bt_body->addWidget(_bt_build_side_panel());
    _bt_body->setStretchFactor(1, 0);
    _bt_body->addWidget(_bt_build_expand_strip());
    _bt_body->setStretchFactor(2, 0);
    _bt_body->setSizes({600, _bt_side_min_w.value_or(300), 20});
    connect(_bt_body, &QSplitter::splitterMoved, this,
            safe_slot(QStringLiteral("BacktestPage._bt_on_splitter_moved"), [this](int, int) { _bt_on_splitter_moved(); }));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 0, 6);
    root->addWidget(_bt_body, 1);

    _bt_client = host_.make_client ? host_.make_client()
                                   : std::make_shared<bt::TickvaultClient>(std::nullopt, std::nullopt, 12.0, true);

    connect(bt_type, &QComboBox::currentIndexChanged, this,
            safe_slot(QStringLiteral("BacktestPage._bt_on_type_changed"), [this](int idx) { _bt_on_type_changed(idx); }));
    _bt_on_type_changed(bt_type->currentIndex());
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
}

void BacktestPage::set_popup_slots(std::unique_ptr<BtPopupSlots> controller)
{
    popup_ = controller ? std::move(controller) : std::make_unique<BtPopupSlots>();
}

QWidget* BacktestPage::_bt_build_kline_tab()
{
    bt_kline_lbl = new QLabel(QStringLiteral("回测后展示 K线买卖点\n(选择某只股票)"));
    bt_kline_lbl->setAlignment(Qt::AlignCenter);
    bt_kline_canvas = new BtCanvas;

    connect(bt_kline_canvas, &BtCanvas::minuteRequested, this,
            safe_slot(QStringLiteral("BacktestPage._bt_show_minute_popup"),
                      [this](int index) { popup_->show_minute_popup(index); }));
    connect(bt_kline_canvas, &BtCanvas::minuteHidden, this,
            safe_slot(QStringLiteral("BacktestPage._bt_arm_hide_timer"), [this] { popup_->arm_hide_timer(260); }));
    connect(bt_kline_canvas, &BtCanvas::freqPicked, this,
            safe_slot(QStringLiteral("BacktestPage._bt_popup_pick_freq"),
                      [this](const QString& period) { popup_->pick_freq(period); }));

    bt_kline_stack = new QStackedWidget;
    bt_kline_stack->addWidget(bt_kline_lbl);
    bt_kline_stack->addWidget(bt_kline_canvas);
    bt_kline_stack->setCurrentIndex(0);

    _bt_stk_sel = new QComboBox;
    _bt_stk_sel->setMinimumWidth(140);
    connect(_bt_stk_sel, &QComboBox::currentIndexChanged, this,
            safe_slot(QStringLiteral("BacktestPage._bt_on_stk_switch"), [this](int index) { _bt_on_stk_switch(index); }));
    _bt_zoom_lbl = new QLabel(QStringLiteral("滚轮缩放 / 拖拽平移"));

    auto* kline_page = new QWidget;
    auto* layout = new QVBoxLayout(kline_page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("展示股票:")));
    row->addWidget(_bt_stk_sel);
    row->addStretch(1);
    row->addWidget(_bt_zoom_lbl);
    layout->addLayout(row);
    layout->addWidget(bt_kline_stack, 1);
    return kline_page;
}

void BacktestPage::_bt_build_trade_table()
{
    bt_trade_table = new QTableWidget(0, 12);
    QStringList headers;
    for (const char* h : bt_page::kTradeHeaders)
        headers << QString::fromUtf8(h);
    bt_trade_table->setHorizontalHeaderLabels(headers);
    bt_trade_table->setWordWrap(false);
    set_widget_style_sheet(bt_trade_table->horizontalHeader(), QString::fromUtf8(bt_page::kHeaderSheet));
    bt_trade_table->horizontalHeader()->setStretchLastSection(false);
    for (int c = 0; c < 12; ++c)
        bt_trade_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Interactive);

    _bt_trade_min_w = bt_trade_min_widths();
    _bt_trade_col_ratios =
        bt_trade_ratios_from_config(host_.config_get ? host_.config_get("bt_trade_col_ratios", nullptr) : Json());
    _bt_trade_content_min_w = _bt_trade_min_w;
    _bt_trade_resizing = false;
    _bt_trade_resize_filter = new BtResizeApplyFilter([this] { results_->apply_trade_col_widths(); }, this);
    // The viewport, not the table: the table hears of its new size before
    // the viewport has it, and the columns are spread over the viewport.
    bt_trade_table->viewport()->installEventFilter(_bt_trade_resize_filter);
    results_->apply_trade_col_widths();
    connect(bt_trade_table->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int old_size, int new_size) {
                results_->on_trade_col_resized(logical, old_size, new_size);
            });
    bt_trade_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bt_trade_table->verticalHeader()->setVisible(false);
}

QWidget* BacktestPage::_bt_build_side_panel()
{
    _bt_side = new QWidget;
    _bt_side->setObjectName(QStringLiteral("_bt_side"));
    set_widget_style_sheet(_bt_side, QStringLiteral("QWidget#_bt_side{border-left:1px solid #c8ccd4;}"));
    auto* layout = new QVBoxLayout(_bt_side);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    _bt_side_lbl = new QLabel(QStringLiteral("网格策略排名"));
    _bt_side_lbl->setAlignment(Qt::AlignCenter);
    _bt_side_lbl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(_bt_side_lbl, 1);
    _bt_side_collapse_btn = new QPushButton(QStringLiteral("▶"));
    _bt_side_collapse_btn->setFixedSize(15, 30);
    _bt_side_collapse_btn->setCursor(Qt::PointingHandCursor);
    _bt_side_collapse_btn->setToolTip(QStringLiteral("折叠/隐藏右侧策略排名（向右）"));
    connect(_bt_side_collapse_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("BacktestPage._bt_collapse_side"), [this](bool) { _bt_collapse_side(); }));
    header->addWidget(_bt_side_collapse_btn);
    layout->addLayout(header);

    _bt_rank = new QTableWidget(0, 6);
    QStringList headers;
    for (const char* h : bt_page::kRankHeaders)
        headers << QString::fromUtf8(h);
    _bt_rank->setHorizontalHeaderLabels(headers);
    QHeaderView* head = _bt_rank->horizontalHeader();
    set_widget_style_sheet(head, QString::fromUtf8(bt_page::kHeaderSheet));
    const int last = _bt_rank->columnCount() - 1;
    for (int c = 0; c < last; ++c)
        head->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    head->setSectionResizeMode(last, QHeaderView::Fixed);
    _bt_rank->setColumnWidth(last, 76);
    _bt_rank->verticalHeader()->setVisible(false);
    _bt_rank->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _bt_rank->setSelectionBehavior(QAbstractItemView::SelectRows);
    _bt_rank->setSelectionMode(QAbstractItemView::SingleSelection);
    _bt_rank->setAlternatingRowColors(true);
    _bt_rank->setShowGrid(true);
    _bt_rank->setWordWrap(false);
    _bt_rank->setCursor(Qt::PointingHandCursor);
    _bt_rank->setToolTip(QStringLiteral("点击某一行查看该策略的图表与交易明细（★ 为你设置的变体）"));
    head->setStretchLastSection(false);
    head->setHighlightSections(false);
    _bt_rank->setTextElideMode(Qt::ElideNone);
    _bt_rank->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(_bt_rank, &QTableWidget::currentCellChanged, this,
            safe_slot(QStringLiteral("BacktestPage._bt_rank_cell_changed"), [this](int r, int c, int pr, int pc) {
                results_->rank_cell_changed(r, c, pr, pc);
            }));
    layout->addWidget(_bt_rank, 1);
    return _bt_side;
}

QWidget* BacktestPage::_bt_build_expand_strip()
{
    _bt_side_expand = new QWidget;
    _bt_side_expand->setFixedWidth(16);
    auto* layout = new QVBoxLayout(_bt_side_expand);
    layout->setContentsMargins(0, 0, 0, 0);
    _bt_side_expand_btn = new QPushButton(QStringLiteral("◀"));
    _bt_side_expand_btn->setFixedSize(15, 30);
    _bt_side_expand_btn->setCursor(Qt::PointingHandCursor);
    _bt_side_expand_btn->setToolTip(QStringLiteral("展开右侧策略排名"));
    connect(_bt_side_expand_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("BacktestPage._bt_expand_side"), [this](bool) { _bt_expand_side(); }));
    layout->addWidget(_bt_side_expand_btn);
    layout->addStretch(1);
    _bt_side_expand->hide();
    return _bt_side_expand;
}

} // namespace brindle

#include "moc_bt_page.cpp"

// The parameter tab: its form factories, the common inputs, the grid and
// indicator forms, the run bar, the timing and data-source groups, the
// sizing pass, and the strategy-type switch.
#include "Calendar/backtest/bt_page.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "Calendar/core/dpi_scale.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "bt_core/engine_tables.h"

namespace brindle {

namespace bt_page_param {

template <std::size_t N> QStringList table_texts(const std::array<std::string_view, N>& table)
{
    QStringList out;
    for (const std::string_view t : table)
        out << QString::fromUtf8(t.data(), int(t.size()));
    return out;
}

QFormLayout* make_form(QWidget* owner)
{
    auto* form = new QFormLayout(owner);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    return form;
}

const QDate kGridEarliest(2025, 1, 2);
const QDate kIndicatorEarliest(2000, 1, 2);

const char* const kBlockSheet =
    "QLineEdit, QDateEdit, QPlainTextEdit, QComboBox{border-radius:0px;background:#ffffff;color:#333333;"
    "border:1px solid #b0b0b0;padding:2px 4px;}"
    "QDateEdit QCalendarWidget, QCalendarWidget{background:#ffffff;color:#333333;border:1px solid #b0b0b0;}"
    "QCalendarWidget QWidget{background:#ffffff;color:#333333;}"
    "QCalendarWidget QAbstractItemView{background:#ffffff;color:#333333;selection-background-color:#4a86ff;"
    "selection-color:#ffffff;gridline-color:#e0e0e0;}"
    "QCalendarWidget QHeaderView{background:#f0f0f0;color:#333333;}"
    "QCalendarWidget QToolButton{background:#f0f0f0;color:#333333;border:none;}"
    "QCalendarWidget QMenu{background:#ffffff;color:#333333;}";

} // namespace bt_page_param

QComboBox* BacktestPage::_bt_mkcombo(const QStringList& items, QComboBox*& attr, int w)
{
    auto* combo = new QComboBox;
    combo->addItems(items);
    combo->setMinimumWidth(w);
    attr = combo;
    return combo;
}

QLineEdit* BacktestPage::_bt_mkline(const QString& txt, QLineEdit*& attr, int w)
{
    auto* edit = new QLineEdit(txt);
    edit->setMinimumWidth(w);
    attr = edit;
    return edit;
}

QWidget* BacktestPage::_bt_mktip(QWidget* w, const QString& tip)
{
    w->setToolTip(tip);
    return w;
}

QWidget* BacktestPage::_bt_with_suffix(QWidget* form_owner, QWidget* edit, const QString& suffix)
{
    auto* box = new QWidget(form_owner);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(edit);
    auto* unit = new QLabel(suffix);
    set_widget_style_sheet(unit, QStringLiteral("font-size:%1px;").arg(_spx(11)));
    row->addWidget(unit);
    row->addStretch(1);
    return box;
}

void BacktestPage::_bt_build_param_page(QWidget* page)
{
    // Each layout and container goes into its parent before it is filled,
    // so that nothing built is moved (and polished) again.
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(8, 8, 8, 8);

    bt_param_content_ = new QFrame(page);
    bt_param_content_->setObjectName(QStringLiteral("_bt_param_content"));
    bt_param_content_->setFrameShape(QFrame::NoFrame);
    bt_param_content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // The inputs' sheet is in place before they are: set over a filled
    // block it would polish the whole block once more than its show does.
    try {
        set_widget_style_sheet(bt_param_content_, QString::fromUtf8(bt_page_param::kBlockSheet));
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_pin_inputs"));
    }
    page_layout->addWidget(bt_param_content_, 0, Qt::AlignTop);
    page_layout->addStretch(1);
    auto* block = new QVBoxLayout(bt_param_content_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(8);

    bt_param_cols_ = new QHBoxLayout;
    bt_param_cols_->setSpacing(14);
    block->addLayout(bt_param_cols_);
    _bt_mkcombo({QStringLiteral("网格交易")}, ui_.bt_type);

    auto* left = new QWidget(bt_param_content_);
    bt_param_cols_->addWidget(left, 1);
    QFormLayout* form = bt_page_param::make_form(left);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("回测类型"), ui_.bt_type);

    bt_capital_ = new QLineEdit(QStringLiteral("100"));
    bt_capital_->setAlignment(Qt::AlignRight);
    bt_capital_->setToolTip(QStringLiteral("初始资金（单位：万元）"));
    form->addRow(QStringLiteral("初始资金"), _bt_with_suffix(left, bt_capital_, QStringLiteral("万元")));

    const QDate today = QDate::currentDate();
    ui_.bt_start = new QDateEdit;
    ui_.bt_start->setCalendarPopup(true);
    ui_.bt_start->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ui_.bt_start->setDate(today.addDays(-25));
    form->addRow(QStringLiteral("起始日期"), ui_.bt_start);
    bt_end_ = new QDateEdit;
    bt_end_->setCalendarPopup(true);
    bt_end_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    bt_end_->setDate(today);
    form->addRow(QStringLiteral("终止日期"), bt_end_);

    bt_fee_pct_ = new QLineEdit(QStringLiteral("0.1"));
    bt_fee_pct_->setAlignment(Qt::AlignRight);
    bt_fee_pct_->setToolTip(QStringLiteral("单边交易费率（百分比，如 0.1 表示 0.1%）"));
    form->addRow(QStringLiteral("交易费率"), _bt_with_suffix(left, bt_fee_pct_, QStringLiteral("%")));

    bt_codes_ = new QPlainTextEdit(QStringLiteral("000001\n000066"));
    bt_codes_->setFixedHeight(64);
    bt_codes_->setToolTip(QStringLiteral("股票代码，每行一个（默认：000001平安银行、000066中国长城）"));
    form->addRow(QStringLiteral("股票代码"), bt_codes_);
    bt_fund_codes_ = new QPlainTextEdit(QStringLiteral("510300\n510500"));
    bt_fund_codes_->setFixedHeight(64);
    bt_fund_codes_->setToolTip(
        QStringLiteral("基金代码，每行一个（默认：510300沪深300ETF、510500中证500ETF）；与股票代码一起纳入回测。"));
    form->addRow(QStringLiteral("基金代码"), bt_fund_codes_);

    bt_right_ = new QStackedWidget(bt_param_content_);
    bt_param_cols_->addWidget(bt_right_, 2);
    auto* grid_cfg = new QWidget(bt_right_);
    bt_right_->addWidget(grid_cfg);
    _bt_build_grid_cfg(grid_cfg);
    auto* ind_cfg = new QWidget(bt_right_);
    bt_right_->addWidget(ind_cfg);
    _bt_build_ind_cfg(ind_cfg);

    auto* run_bar = new QHBoxLayout;
    run_bar->setSpacing(8);
    block->addLayout(run_bar);
    ui_.bt_run_btn = new QPushButton(QStringLiteral("开始回测"));
    ui_.bt_run_btn->setCursor(Qt::PointingHandCursor);
    connect(ui_.bt_run_btn, &QPushButton::clicked, this,
            safe_slot(QStringLiteral("BacktestPage._bt_run"), [this](bool) { _bt_run(); }));
    run_bar->addWidget(ui_.bt_run_btn);
    ui_.bt_progress = new QProgressBar;
    ui_.bt_progress->setFixedWidth(220);
    ui_.bt_progress->setRange(0, 100);
    ui_.bt_progress->setValue(0);
    ui_.bt_progress->setTextVisible(false);
    // A groove of its own: over the page's background the bare chunk alone
    // showed, a sliver at the start of a run instead of a bar.
    set_widget_style_sheet(ui_.bt_progress,
                           QStringLiteral("QProgressBar{border:1px solid #9aa3ad;border-radius:3px;background:#ffffff;}"
                                          "QProgressBar::chunk{background:#2196f3;border-radius:2px;}"));
    run_bar->addWidget(ui_.bt_progress);
    ui_.bt_status = new QLabel(QStringLiteral("就绪"));
    ui_.bt_status->setToolTip(QStringLiteral("回测状态"));
    // A failure's cause follows a long lead-in: the line wraps rather than
    // cut it off at the window's edge.
    ui_.bt_status->setWordWrap(true);
    run_bar->addWidget(ui_.bt_status, 1);

    auto* stats = new QHBoxLayout;
    stats->setContentsMargins(0, 6, 0, 6);
    stats->setSpacing(20);
    block->addLayout(stats);
    block->addStretch(1);
    bt_time_box_ = new QWidget(bt_param_content_);
    stats->addWidget(bt_time_box_, 0);
    auto* time_layout = new QVBoxLayout(bt_time_box_);
    time_layout->setContentsMargins(0, 0, 0, 0);
    time_layout->setSpacing(2);
    time_layout->addWidget(new QLabel(QStringLiteral("回测用时统计")));
    ui_.bt_time_vals.clear();
    const std::pair<const char*, const char*> rows[] = {
        {"取数用时", "fetch"}, {"计算用时", "compute"}, {"总用时", "total"}, {"策略数", "n"}};
    for (const auto& [name, key] : rows) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new QLabel(QString::fromUtf8(name) + QStringLiteral("：")));
        auto* value = new QLabel(QStringLiteral("—"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(value, 1);
        time_layout->addLayout(row);
        ui_.bt_time_vals[QString::fromUtf8(key)] = value;
    }
    time_layout->addStretch(1);

    auto* sources = new QWidget(bt_param_content_);
    stats->addWidget(sources, 1);
    auto* source_layout = new QVBoxLayout(sources);
    source_layout->setContentsMargins(0, 0, 0, 0);
    source_layout->setSpacing(2);
    source_layout->addWidget(new QLabel(QStringLiteral("数据来源清单")));
    ui_.bt_src_list = new QVBoxLayout;
    ui_.bt_src_list->setContentsMargins(0, 0, 0, 0);
    ui_.bt_src_list->setSpacing(2);
    source_layout->addLayout(ui_.bt_src_list);
    source_layout->addStretch(1);

    _bt_pin_inputs();
}

void BacktestPage::_bt_build_grid_cfg(QWidget* box)
{
    QFormLayout* form = bt_page_param::make_form(box);
    form->addRow(QStringLiteral("网格模式"), _bt_mkcombo(bt_page_param::table_texts(bt::GRID_MODES), bt_grid_mode_));
    const struct {
        const char* label;
        QLineEdit** attr;
        const char* text;
        const char* tip;
    } fields[] = {
        {"网格下限", &bt_grid_lo_, "1", "回测最小下跌买入的百分比（网格宽度下限，0.5~100）"},
        {"网格上限", &bt_grid_hi_, "10", "回测最大下跌买入的百分比（网格宽度上限，0.5~100）"},
        {"网格步长", &ui_.bt_grid_step, "1", "网格扫描步长(%)，在下限~上限间逐档，含两端"},
        {"初始仓位", &bt_grid_pos_, "50", "初始仓位(%)：期初以该比例资金在每只股票建底仓"},
        {"交易比例范围", &bt_grid_ratio_range_, "5-30",
         "交易比例范围(%)：基于每股初始仓位的交易比例，输入要回测的最小-最大比例，例 "
         "5-30（端点不能被步长整除也会参与计算）。"
         "交易量按 A 股板块整手四舍五入，如主板某股初始仓位1300股、交易比例20% → 260 股四舍五入为 300 "
         "股固定量，剩余不足时全部卖出。"},
        {"交易比例步长", &bt_grid_ratio_step_, "5", "交易比例步长(%)，默认5，最大100"},
    };
    for (const auto& f : fields) {
        QLineEdit* edit = _bt_mkline(QString::fromUtf8(f.text), *f.attr);
        _bt_mktip(edit, QString::fromUtf8(f.tip));
        form->addRow(QString::fromUtf8(f.label), _bt_with_suffix(box, edit, QStringLiteral("%")));
    }
    form->addRow(QStringLiteral("数据周期"),
                 _bt_mkcombo({QStringLiteral("日线"), QStringLiteral("1分钟线")}, ui_.bt_freq));

    _bt_mkcombo({BT_SOURCE_REMOTE, BT_SOURCE_LOCAL}, ui_.bt_data_source);
    ui_.bt_data_source->setFixedWidth(208);
    connect(ui_.bt_data_source, &QComboBox::currentIndexChanged, this,
            safe_slot(QStringLiteral("BacktestPage._bt_on_data_source_changed"),
                      [this](int) { _bt_on_data_source_changed(); }));
    form->addRow(QStringLiteral("数据来源"), ui_.bt_data_source);
    const Json stored = host_.config_get ? host_.config_get("bt_data_source", BT_SOURCE_REMOTE.toStdString()) : Json();
    if (stored.is_string()) {
        const int index = ui_.bt_data_source->findText(QString::fromStdString(stored.get<std::string>()));
        if (index >= 0)
            ui_.bt_data_source->setCurrentIndex(index);
    }
    _bt_on_data_source_changed();

    _bt_mkcombo({QStringLiteral("等待下跌触发买正常交易"), QStringLiteral("等待初始建仓价重新建仓"),
                 QStringLiteral("自定义下跌幅度重新建仓")},
                ui_.bt_grid_sell_after);
    ui_.bt_grid_sell_after->setFixedWidth(208);
    _bt_mktip(
        ui_.bt_grid_sell_after,
        QStringLiteral("卖完后操作：某标的清仓后的重建策略。等待下跌触发买正常交易=沿用网格逻辑等待价格下跌再买入；"
                       "等待初始建仓价重新建仓=跌回初始建仓价时一次性建仓（按标的数等分总仓位含持仓）；"
                       "自定义下跌幅度重新建仓=自清仓价下跌设定百分比时一次性建仓。"));
    form->addRow(QStringLiteral("卖完后操作"), ui_.bt_grid_sell_after);
    bt_grid_rebuild_drop_lbl_ = new QLabel(QStringLiteral("下跌幅度"));
    _bt_mkline(QStringLiteral("5"), ui_.bt_grid_rebuild_drop);
    _bt_mktip(
        ui_.bt_grid_rebuild_drop,
        QStringLiteral(
            "自定义下跌幅度(%)：仅「自定义下跌幅度重新建仓」时生效，表示自清仓价下跌该百分比即触发一次性重新建仓"));
    form->addRow(bt_grid_rebuild_drop_lbl_, _bt_with_suffix(box, ui_.bt_grid_rebuild_drop, QStringLiteral("%")));
    connect(ui_.bt_grid_sell_after, &QComboBox::currentIndexChanged, this,
            safe_slot(QStringLiteral("BacktestPage._bt_on_sell_after_changed"),
                      [this](int) { _bt_on_sell_after_changed(); }));
    _bt_on_sell_after_changed();
}

void BacktestPage::_bt_build_ind_cfg(QWidget* box)
{
    QFormLayout* form = bt_page_param::make_form(box);
    form->addRow(QStringLiteral("指标类型"),
                 _bt_mkcombo(bt_page_param::table_texts(bt::INDICATOR_TYPES), bt_indicator_));
    form->addRow(QStringLiteral("买条件"),
                 _bt_mktip(_bt_mkcombo(bt_page_param::table_texts(bt::IND_BUY_TEMPLATES), bt_ind_buy_),
                           QStringLiteral("买入触发条件（模板），配合下方 N1/N2/L 数字参数")));
    form->addRow(QStringLiteral("卖条件"),
                 _bt_mktip(_bt_mkcombo(bt_page_param::table_texts(bt::IND_SELL_TEMPLATES), bt_ind_sell_),
                           QStringLiteral("卖出触发条件（模板），配合下方 N1/N2/L 数字参数")));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("N1")));
    row->addWidget(_bt_mktip(_bt_mkline(QStringLiteral("5"), bt_ind_n1_, 70),
                             QStringLiteral("短周期 N1（如 RSI/超卖周期，或 MA 短均线）")));
    row->addWidget(new QLabel(QStringLiteral("N2")));
    row->addWidget(
        _bt_mktip(_bt_mkline(QStringLiteral("20"), bt_ind_n2_, 70), QStringLiteral("长周期 N2（如长均线）")));
    row->addWidget(new QLabel(QStringLiteral("L")));
    row->addWidget(_bt_mktip(_bt_mkline(QStringLiteral("30"), bt_ind_level_, 70),
                             QStringLiteral("水平线 L（超买/超卖阈值，如 RSI 30 超卖 / 70 超买）")));
    row->addStretch(1);
    form->addRow(QStringLiteral("参数"), row);
}

void BacktestPage::_bt_pin_inputs()
{
    QWidget* const pinned[] = {
        ui_.bt_type,         ui_.bt_freq,   bt_capital_,      bt_fee_pct_,   bt_grid_mode_,
        bt_grid_lo_,         bt_grid_hi_,   ui_.bt_grid_step, bt_grid_pos_,  bt_grid_ratio_range_,
        bt_grid_ratio_step_, bt_indicator_, bt_ind_buy_,      bt_ind_sell_,  bt_ind_n1_,
        bt_ind_n2_,          bt_ind_level_, bt_codes_,        bt_fund_codes_};
    for (QWidget* w : pinned) {
        if (!w)
            continue;
        if (qobject_cast<QPlainTextEdit*>(w))
            w->setFixedWidth(220);
        w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
}

void BacktestPage::_bt_on_sell_after_changed()
{
    int index = 0;
    try {
        index = ui_.bt_grid_sell_after->currentIndex();
    } catch (...) {
        index = 0;
    }
    const bool shown = index == 2;
    bt_grid_rebuild_drop_lbl_->setVisible(shown);
    ui_.bt_grid_rebuild_drop->setVisible(shown);
    // The unit beside the field goes with it.
    if (QWidget* unit_box = ui_.bt_grid_rebuild_drop->parentWidget(); unit_box && unit_box != this)
        unit_box->setVisible(shown);
}

void BacktestPage::_bt_freq_set_enabled(const QString& text, bool enabled)
{
    if (!ui_.bt_freq)
        return;
    auto* model = qobject_cast<QStandardItemModel*>(ui_.bt_freq->model());
    for (int i = 0; i < ui_.bt_freq->count(); ++i) {
        if (ui_.bt_freq->itemText(i) != text)
            continue;
        if (model)
            if (QStandardItem* item = model->item(i))
                item->setEnabled(enabled);
        return;
    }
}

void BacktestPage::_bt_on_type_changed(int idx)
{
    if (bt_right_ && idx >= 0 && idx < bt_right_->count())
        bt_right_->setCurrentIndex(idx);
    const bool is_grid = idx == 0;
    ui_.bt_side->setVisible(is_grid);
    ui_.bt_side_lbl->setText(is_grid ? QStringLiteral("网格策略排名") : QStringLiteral("策略排名"));
    if (!ui_.bt_freq)
        return;
    if (is_grid) {
        _bt_freq_set_enabled(QStringLiteral("1分钟线"), true);
        ui_.bt_freq->setCurrentText(QStringLiteral("1分钟线"));
        _bt_freq_set_enabled(QStringLiteral("日线"), false);
        ui_.bt_start->setMinimumDate(bt_page_param::kGridEarliest);
        ui_.bt_start->setDate(bt_page_param::kGridEarliest);
    } else {
        ui_.bt_freq->setCurrentText(QStringLiteral("日线"));
        _bt_freq_set_enabled(QStringLiteral("日线"), true);
        _bt_freq_set_enabled(QStringLiteral("1分钟线"), false);
        ui_.bt_start->setMinimumDate(bt_page_param::kIndicatorEarliest);
        ui_.bt_start->setDate(QDate::currentDate().addDays(-25));
    }
}

void BacktestPage::_bt_on_show()
{
    try {
        results_->apply_theme();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BacktestPage._bt_on_show"));
    }
}

} // namespace brindle

// The page's construction: its widgets, timers and signal wiring, and the
// state the other page files share.
#include "market/ui/market_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "market/market_columns.h"
#include "market/ui/market_chart_window.h"

namespace brindle {

namespace {

const char* const kMarketHeaders[] = {"置顶", "名称", "曲线", "代码", "现价", "涨跌幅", "涨跌", "换手", "量比", "删除"};

} // namespace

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
    // The column pass sets every width itself (the pin and delete columns
    // 30 px); the default floor, the header font's widest glyph, would widen
    // them past the viewport and push the delete buttons out of sight.
    header->setMinimumSectionSize(1);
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
    connect(market_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("MarketPage.refresh"), [this] { refresh(); }));
    search_timer_ = new QTimer(this);
    search_timer_->setSingleShot(true);
    connect(search_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("MarketPage.do_search"), [this] { do_search(); }));
    connect(search_edit_, &QLineEdit::textChanged, this, [this] { search_timer_->start(350); });
    col_timer_ = new QTimer(this);
    col_timer_->setSingleShot(true);
    connect(col_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("MarketPage.columns"), [this] { column_layout(); }));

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

std::optional<WatchItem> MarketPage::row_watch(int row) const
{
    if (row < 0 || row >= static_cast<int>(ordered_.size()))
        return std::nullopt;
    return ordered_[static_cast<size_t>(row)];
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

} // namespace brindle

#include "moc_market_page.cpp"

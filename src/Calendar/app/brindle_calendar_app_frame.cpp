// The frame of the main window: title bar with the date selectors and the
// window buttons, the splitter with the calendar area and the right panel
// (reminder table), and the status bar. The month grid, today panel, tools
// area and status-bar controls of the full layout fill these places.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widget_style_sheet.h"
#include "Calendar/core/window_config.h"

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brindle {

namespace {

QString rgba_sheet(const Json& color, const Json& alpha)
{
    QColor c(color.is_string() ? QString::fromStdString(color.get<std::string>()) : QStringLiteral("#f0f0f0"));
    if (!c.isValid())
        c = QColor(0xf0, 0xf0, 0xf0);
    const int a = alpha.is_number() ? int(alpha.get<double>()) : 255;
    return QStringLiteral("background-color: rgba(%1, %2, %3, %4);").arg(c.red()).arg(c.green()).arg(c.blue()).arg(a);
}

QPushButton* window_button(const QString& text, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFixedSize(30, 30);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    return b;
}

} // namespace

void BrindleCalendarApp::setup_ui()
{
    setWindowTitle(QStringLiteral("Korvane日历"));
    auto* central = new QWidget;
    setCentralWidget(central);
    auto* main_layout = new QVBoxLayout(central);
    main_layout->setContentsMargins(5, 5, 5, 5);
    main_layout->setSpacing(5);

    title_bar = new QWidget;
    title_bar->setObjectName(QStringLiteral("TitleBar"));
    title_bar->setFixedHeight(40);
    auto* title_layout = new QHBoxLayout(title_bar);
    title_layout->setContentsMargins(8, 0, 4, 0);
    year_combo = new QComboBox;
    for (int y = 1950; y <= 2050; ++y)
        year_combo->addItem(QString::number(y));
    month_combo = new QComboBox;
    for (int m = 1; m <= 12; ++m)
        month_combo->addItem(QStringLiteral("%1月").arg(m));
    auto* title_label = new QLabel(QStringLiteral("Korvane日历"));
    title_label->setAlignment(Qt::AlignCenter);
    auto* minimize_btn = window_button(QStringLiteral("—"), QStringLiteral("最小化"), title_bar);
    auto* close_btn = window_button(QStringLiteral("✕"), QStringLiteral("关闭"), title_bar);
    connect(minimize_btn, &QPushButton::clicked, this, [this] { showMinimized(); });
    connect(close_btn, &QPushButton::clicked, this, [this] { close(); });
    title_layout->addWidget(year_combo);
    title_layout->addWidget(month_combo);
    title_layout->addWidget(title_label, 1);
    title_layout->addWidget(minimize_btn);
    title_layout->addWidget(close_btn);
    main_layout->addWidget(title_bar, 0);

    splitter = new QSplitter(Qt::Horizontal);
    main_layout->addWidget(splitter, 1);
    auto* calendar_view = new QFrame;
    calendar_view->setObjectName(QStringLiteral("calendar_view"));
    splitter->addWidget(calendar_view);

    right_widget = new QWidget;
    auto* right_layout = new QVBoxLayout(right_widget);
    right_layout->setContentsMargins(0, 0, 0, 0);
    reminder_container = new QWidget;
    auto* reminder_layout = new QVBoxLayout(reminder_container);
    reminder_layout->setSpacing(0);
    reminder_layout->setContentsMargins(0, 0, 0, 0);
    auto* reminder_title = new QLabel(QStringLiteral("⏰ 定时提醒"));
    reminder_title->setAlignment(Qt::AlignCenter);
    reminder_layout->addWidget(reminder_title);
    reminder_table = new QTableWidget;
    reminder_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    reminder_table->setMinimumHeight(100);
    reminder_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    reminder_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reminder_table->setColumnCount(3);
    reminder_table->setHorizontalHeaderLabels(
        {QStringLiteral("提醒时间"), QStringLiteral("提醒事项"), QStringLiteral("起止日期")});
    reminder_table->verticalHeader()->setVisible(false);
    reminder_table->setShowGrid(false);
    reminder_layout->addWidget(reminder_table, 1);
    right_layout->addWidget(reminder_container, 1);
    splitter->addWidget(right_widget);
    splitter->setSizes({800, 400});

    right_widget->setMinimumWidth(200);
    right_widget->setMaximumWidth(600);
    QHeaderView* header = reminder_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    const Json widths = window_config->get_reminder_column_widths();
    if (widths.is_array())
        for (int i = 0; i < 3 && i < int(widths.size()); ++i)
            if (widths[size_t(i)].is_number())
                reminder_table->setColumnWidth(i, int(widths[size_t(i)].get<double>()));
    connect(header, &QHeaderView::sectionResized, this, &BrindleCalendarApp::on_reminder_column_resized);

    auto* status_widget = new QWidget;
    auto* status_layout = new QHBoxLayout(status_widget);
    status_layout->setContentsMargins(8, 0, 8, 0);
    status_label = new QLabel;
    status_layout->addWidget(status_label);
    status_layout->addStretch(1);
    main_layout->addWidget(status_widget);

    // The configured window and title colours until the styles take over.
    central->setObjectName(QStringLiteral("central"));
    set_widget_style_sheet(central, QStringLiteral("#central{%1 border-radius: 10px;}")
                                        .arg(rgba_sheet(config->get("window_bg_color"), config->get("window_alpha"))));
    set_widget_style_sheet(title_bar, QStringLiteral("#TitleBar{%1}").arg(rgba_sheet(
                                          config->get("title_bg_color"), config->get("title_bg_alpha"))));
}

} // namespace brindle

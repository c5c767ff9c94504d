// The splitter's calendar pane (week header over the 6 x 7 day cells) and
// the right panel (today's tasks above the reminder table).
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/app_task_windows.h"
#include "Calendar/app/column_fit.h"
#include "Calendar/app/grid_render_settings.h"
#include "Calendar/app/month_grid_view.h"
#include "Calendar/app/today_panel.h"
#include "Calendar/core/widgets/resize_hook.h"
#include "Calendar/core/config.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/window_config.h"
#include "Calendar/app/single_layout_label.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace brindle {

namespace {

QSpacerItem* fixed_space(int h)
{
    return new QSpacerItem(20, h, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

QPushButton* right_button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(TodayPanel::kButtonName));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QHBoxLayout* centred_row(QPushButton* a, QPushButton* b, QPushButton* c)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addStretch();
    row->addWidget(a);
    row->addWidget(b);
    row->addWidget(c);
    row->addStretch();
    return row;
}

} // namespace

void BrindleCalendarApp::_build_calendar_pane()
{
    splitter_ = new QSplitter(Qt::Horizontal);
    set_widget_style_sheet(splitter_, QStringLiteral("background-color: transparent"));
    splitter_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int pos, int index) { on_splitter_moved(pos, index); });
    static_cast<QVBoxLayout*>(central_->layout())->addWidget(splitter_, 1);

    // The panes are built top-down: each widget is placed in its parent as
    // soon as it exists. A finished subtree placed later is restyled whole
    // again for every level it climbs. The three panes go into the splitter
    // while empty: each addition measures the panes already there.
    calendar_view_ = new QWidget;
    set_widget_style_sheet(calendar_view_, QStringLiteral("background-color: transparent"));
    splitter_->addWidget(calendar_view_);
    right_widget_ = new QWidget;
    TodayPanel::set_panel_sheet(right_widget_, *config_);
    splitter_->addWidget(right_widget_);
    tools_bar_ = new QWidget;
    set_widget_style_sheet(tools_bar_, QStringLiteral("background-color: transparent"));
    splitter_->addWidget(tools_bar_);
    auto* left_layout_v = new QVBoxLayout(calendar_view_);
    left_layout_v->setContentsMargins(0, 0, 0, 0);
    left_layout_v->setSpacing(1);

    week_header_widget_ = new QWidget(calendar_view_);
    week_header_widget_->setFixedHeight(40);
    left_layout_v->addWidget(week_header_widget_);
    auto* week_header = new QHBoxLayout(week_header_widget_);
    week_header->setContentsMargins(0, 0, 0, 0);
    week_header->setSpacing(1);
    week_labels_.clear();
    for (const char* day : {"周一", "周二", "周三", "周四", "周五", "周六", "周日"}) {
        auto* label = new SingleLayoutLabel(QString::fromUtf8(day), week_header_widget_);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedHeight(50);
        week_header->addWidget(label);
        week_labels_.append(label);
    }

    auto* month_grid = new MonthGridView([this](int r, int c) { on_cell_clicked(r, c); }, calendar_view_);
    calendar_grid_ = month_grid;
    left_layout_v->addWidget(calendar_grid_);
    grid_layout_ = month_grid->grid_layout();
    calendar_cells_ = month_grid->cells();
    // The grid's sheet holds the restyle's part and the cells' rules (which
    // the grid's renderer keeps up to date), set together while nothing in
    // the grid is polished.
    set_widget_style_sheet_parts(calendar_grid_,
                                 {{"base", QStringLiteral("background-color: transparent;")},
                                  {"cells", GridRenderSettings::from_config(*config_).cells_sheet()}});
    _track_mouse_below_window();
}

void BrindleCalendarApp::_track_mouse_below_window()
{
    // Moves over every widget built so far reach the frameless window's
    // edge and cursor handling.
    for (QWidget* w : findChildren<QWidget*>()) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        w->setMouseTracking(true);
    }
}

void BrindleCalendarApp::_build_right_panel()
{
    auto* right_layout_v = new QVBoxLayout(right_widget_);
    right_layout_v->setSpacing(0);
    right_layout_v->setContentsMargins(0, 0, 0, 0);
    right_layout_v->addSpacerItem(fixed_space(20));
    auto* task_title_label = new SingleLayoutLabel(QStringLiteral("📋 今日任务"), right_widget_);
    task_title_label->setObjectName(QLatin1String(TodayPanel::kTitleName));
    task_title_label->setAlignment(Qt::AlignCenter);
    right_layout_v->addWidget(task_title_label);
    right_layout_v->addSpacerItem(fixed_space(10));

    task_list_ = new QTableWidget(right_widget_);
    task_list_->setObjectName(QLatin1String(TodayPanel::kTaskListName));
    task_list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    task_list_->setMinimumHeight(100);
    task_list_->setAlternatingRowColors(false);
    task_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(task_list_, &QTableWidget::itemDoubleClicked, this,
            [this](QTableWidgetItem* item) { edit_task_from_list(item); });
    right_layout_v->addWidget(task_list_, 1);
    right_layout_v->addSpacerItem(fixed_space(10));

    auto* add_task_btn = right_button(QStringLiteral(" 新增 "), right_widget_);
    auto* del_task_btn = right_button(QStringLiteral(" 删除 "), right_widget_);
    auto* manage_task_btn = right_button(QStringLiteral(" 管理 "), right_widget_);
    connect(add_task_btn, &QPushButton::clicked, this, [this] { add_task_dialog(); });
    connect(del_task_btn, &QPushButton::clicked, this, [this] { delete_selected_task(); });
    connect(manage_task_btn, &QPushButton::clicked, this, [this] { task_windows_->open_task_manager(); });
    right_layout_v->addLayout(centred_row(add_task_btn, del_task_btn, manage_task_btn));
    right_layout_v->addSpacerItem(fixed_space(20));

    reminder_container_ = new QWidget(right_widget_);
    set_widget_style_sheet(reminder_container_, QStringLiteral("background-color: transparent"));
    right_layout_v->addWidget(reminder_container_);
    // Shown or hidden while still empty: showing polishes the whole subtree.
    reminder_container_->setVisible(json_truthy(config_->get("show_reminders_in_right", true)));
    auto* rem_layout = new QVBoxLayout(reminder_container_);
    rem_layout->setSpacing(0);
    rem_layout->setContentsMargins(0, 0, 0, 0);
    auto* reminder_title_label = new SingleLayoutLabel(QStringLiteral("⏰ 定时提醒"), reminder_container_);
    reminder_title_label->setObjectName(QLatin1String(TodayPanel::kTitleName));
    reminder_title_label->setAlignment(Qt::AlignCenter);
    rem_layout->addWidget(reminder_title_label);
    rem_layout->addSpacerItem(fixed_space(10));

    reminder_table_ = new QTableWidget(reminder_container_);
    reminder_table_->setObjectName(QLatin1String(TodayPanel::kReminderTableName));
    reminder_table_->horizontalHeader()->setObjectName(QLatin1String(TodayPanel::kReminderHeaderName));
    // The header measures its sections in the panel's font from the start
    // instead of once in the default font and again when the panel is filled.
    reminder_table_->horizontalHeader()->setFont(TodayPanel::panel_font(*config_));
    reminder_table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    reminder_table_->setMinimumHeight(100);
    reminder_table_->setAlternatingRowColors(false);
    reminder_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    reminder_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reminder_table_->setColumnCount(3);
    reminder_table_->setHorizontalHeaderLabels(
        {QStringLiteral("提醒时间"), QStringLiteral("提醒事项"), QStringLiteral("起止日期")});
    connect(reminder_table_, &QTableWidget::itemDoubleClicked, this,
            [this](QTableWidgetItem* item) { edit_reminder_from_list(item); });
    QHeaderView* header = reminder_table_->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    reminder_table_->verticalHeader()->setVisible(false);
    reminder_table_->setShowGrid(false);
    rem_layout->addWidget(reminder_table_, 1);

    auto* add_rem_btn = right_button(QStringLiteral(" 新增 "), reminder_container_);
    auto* del_rem_btn = right_button(QStringLiteral(" 删除 "), reminder_container_);
    auto* manage_rem_btn = right_button(QStringLiteral(" 管理 "), reminder_container_);
    connect(add_rem_btn, &QPushButton::clicked, this, [this] { task_windows_->add_reminder(); });
    connect(del_rem_btn, &QPushButton::clicked, this, [this] { delete_selected_reminder(); });
    connect(manage_rem_btn, &QPushButton::clicked, this, [this] { task_windows_->open_reminder_manager(); });
    rem_layout->addLayout(centred_row(add_rem_btn, del_rem_btn, manage_rem_btn));
    rem_layout->addSpacerItem(fixed_space(20));
}

void BrindleCalendarApp::_apply_panel_sizes()
{
    // The splitter's division is set once, by load_splitter_state after the
    // styles: sizing the panes earlier polishes every widget before its
    // style sheet is final, and each sheet set after that polishes again.
    right_widget_->setMinimumWidth(200);
    right_widget_->setMaximumWidth(600);

    // Reminder column widths: a stored list of three or more whole numbers,
    // else widths from the panel font size. With nothing stored yet those
    // widths are shared out over the panel's room, which is narrower than
    // their sum at the default panel width.
    const bool widths_stored = window_config_->has_reminder_column_widths();
    const Json widths = window_config_->get_reminder_column_widths();
    bool stored_ok = widths_stored && widths.is_array() && widths.size() >= 3;
    for (size_t i = 0; stored_ok && i < 3; ++i)
        stored_ok = widths[i].is_number();
    if (stored_ok) {
        for (int i = 0; i < 3; ++i)
            reminder_table_->setColumnWidth(i, int(widths[size_t(i)].get<double>()));
    } else {
        const std::vector<int> wanted = _reminder_column_font_widths();
        for (int i = 0; i < 3; ++i)
            reminder_table_->setColumnWidth(i, wanted[size_t(i)]);
        if (!widths_stored) {
            reminder_columns_fitted_ = true;
            new ResizeHook(reminder_table_->viewport(), [this] { _fit_reminder_columns(); });
        }
    }
    connect(reminder_table_->horizontalHeader(), &QHeaderView::sectionResized, this,
            &BrindleCalendarApp::on_reminder_column_resized);
}

std::vector<int> BrindleCalendarApp::_reminder_column_font_widths() const
{
    const Json fs = config_->get("right_font_size");
    const int font_size = fs.is_number() ? int(std::trunc(fs.get<double>())) : 10;
    return {120 + (font_size - 10) * 10, 230 + (font_size - 10) * 10, 200};
}

void BrindleCalendarApp::_fit_reminder_columns()
{
    // Once the user has set a width, the widths are kept as set.
    if (!reminder_table_ || !reminder_columns_fitted_)
        return;
    const std::vector<int> fitted =
        fit_column_widths(_reminder_column_font_widths(), reminder_table_->viewport()->width());
    fitting_reminder_columns_ = true;
    reminder_table_->setColumnWidth(0, fitted[0]);
    reminder_table_->setColumnWidth(1, fitted[1]);
    fitting_reminder_columns_ = false;
}

} // namespace brindle

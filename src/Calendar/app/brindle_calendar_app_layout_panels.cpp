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
    ui_.splitter = new QSplitter(Qt::Horizontal);
    set_widget_style_sheet(ui_.splitter, QStringLiteral("background-color: transparent"));
    ui_.splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(ui_.splitter, &QSplitter::splitterMoved, this,
            [this](int pos, int index) { on_splitter_moved(pos, index); });
    static_cast<QVBoxLayout*>(ui_.central->layout())->addWidget(ui_.splitter, 1);

    // The panes are built top-down: each widget is placed in its parent as
    // soon as it exists. A finished subtree placed later is restyled whole
    // again for every level it climbs. The three panes go into the splitter
    // while empty: each addition measures the panes already there.
    ui_.calendar_view = new QWidget;
    set_widget_style_sheet(ui_.calendar_view, QStringLiteral("background-color: transparent"));
    ui_.splitter->addWidget(ui_.calendar_view);
    ui_.right_widget = new QWidget;
    TodayPanel::set_panel_sheet(ui_.right_widget, *config_);
    ui_.splitter->addWidget(ui_.right_widget);
    ui_.tools_bar = new QWidget;
    set_widget_style_sheet(ui_.tools_bar, QStringLiteral("background-color: transparent"));
    ui_.splitter->addWidget(ui_.tools_bar);
    auto* left_layout_v = new QVBoxLayout(ui_.calendar_view);
    left_layout_v->setContentsMargins(0, 0, 0, 0);
    left_layout_v->setSpacing(1);

    ui_.week_header_widget = new QWidget(ui_.calendar_view);
    ui_.week_header_widget->setFixedHeight(40);
    left_layout_v->addWidget(ui_.week_header_widget);
    auto* week_header = new QHBoxLayout(ui_.week_header_widget);
    week_header->setContentsMargins(0, 0, 0, 0);
    week_header->setSpacing(1);
    ui_.week_labels.clear();
    for (const char* day : {"周一", "周二", "周三", "周四", "周五", "周六", "周日"}) {
        auto* label = new SingleLayoutLabel(QString::fromUtf8(day), ui_.week_header_widget);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedHeight(50);
        week_header->addWidget(label);
        ui_.week_labels.append(label);
    }

    auto* month_grid = new MonthGridView([this](int r, int c) { on_cell_clicked(r, c); }, ui_.calendar_view);
    ui_.calendar_grid = month_grid;
    left_layout_v->addWidget(ui_.calendar_grid);
    ui_.grid_layout = month_grid->grid_layout();
    ui_.calendar_cells = month_grid->cells();
    // The grid's sheet holds the restyle's part and the cells' rules (which
    // the grid's renderer keeps up to date), set together while nothing in
    // the grid is polished.
    set_widget_style_sheet_parts(ui_.calendar_grid,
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
    auto* right_layout_v = new QVBoxLayout(ui_.right_widget);
    right_layout_v->setSpacing(0);
    right_layout_v->setContentsMargins(0, 0, 0, 0);
    right_layout_v->addSpacerItem(fixed_space(20));
    auto* task_title_label = new SingleLayoutLabel(QStringLiteral("📋 今日任务"), ui_.right_widget);
    task_title_label->setObjectName(QLatin1String(TodayPanel::kTitleName));
    task_title_label->setAlignment(Qt::AlignCenter);
    right_layout_v->addWidget(task_title_label);
    right_layout_v->addSpacerItem(fixed_space(10));

    ui_.task_list = new QTableWidget(ui_.right_widget);
    ui_.task_list->setObjectName(QLatin1String(TodayPanel::kTaskListName));
    ui_.task_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui_.task_list->setMinimumHeight(100);
    ui_.task_list->setAlternatingRowColors(false);
    ui_.task_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(ui_.task_list, &QTableWidget::itemDoubleClicked, this,
            [this](QTableWidgetItem* item) { edit_task_from_list(item); });
    right_layout_v->addWidget(ui_.task_list, 1);
    right_layout_v->addSpacerItem(fixed_space(10));

    auto* add_task_btn = right_button(QStringLiteral(" 新增 "), ui_.right_widget);
    auto* del_task_btn = right_button(QStringLiteral(" 删除 "), ui_.right_widget);
    auto* manage_task_btn = right_button(QStringLiteral(" 管理 "), ui_.right_widget);
    connect(add_task_btn, &QPushButton::clicked, this, [this] { add_task_dialog(); });
    connect(del_task_btn, &QPushButton::clicked, this, [this] { delete_selected_task(); });
    connect(manage_task_btn, &QPushButton::clicked, this, [this] { task_windows_->open_task_manager(); });
    right_layout_v->addLayout(centred_row(add_task_btn, del_task_btn, manage_task_btn));
    right_layout_v->addSpacerItem(fixed_space(20));

    ui_.reminder_container = new QWidget(ui_.right_widget);
    set_widget_style_sheet(ui_.reminder_container, QStringLiteral("background-color: transparent"));
    right_layout_v->addWidget(ui_.reminder_container);
    // Shown or hidden while still empty: showing polishes the whole subtree.
    ui_.reminder_container->setVisible(json_truthy(config_->get("show_reminders_in_right", true)));
    auto* rem_layout = new QVBoxLayout(ui_.reminder_container);
    rem_layout->setSpacing(0);
    rem_layout->setContentsMargins(0, 0, 0, 0);
    auto* reminder_title_label = new SingleLayoutLabel(QStringLiteral("⏰ 定时提醒"), ui_.reminder_container);
    reminder_title_label->setObjectName(QLatin1String(TodayPanel::kTitleName));
    reminder_title_label->setAlignment(Qt::AlignCenter);
    rem_layout->addWidget(reminder_title_label);
    rem_layout->addSpacerItem(fixed_space(10));

    ui_.reminder_table = new QTableWidget(ui_.reminder_container);
    ui_.reminder_table->setObjectName(QLatin1String(TodayPanel::kReminderTableName));
    ui_.reminder_table->horizontalHeader()->setObjectName(QLatin1String(TodayPanel::kReminderHeaderName));
    // The header measures its sections in the panel's font from the start
    // instead of once in the default font and again when the panel is filled.
    ui_.reminder_table->horizontalHeader()->setFont(TodayPanel::panel_font(*config_));
    ui_.reminder_table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui_.reminder_table->setMinimumHeight(100);
    ui_.reminder_table->setAlternatingRowColors(false);
    ui_.reminder_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_.reminder_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui_.reminder_table->setColumnCount(3);
    ui_.reminder_table->setHorizontalHeaderLabels(
        {QStringLiteral("提醒时间"), QStringLiteral("提醒事项"), QStringLiteral("起止日期")});
    connect(ui_.reminder_table, &QTableWidget::itemDoubleClicked, this,
            [this](QTableWidgetItem* item) { edit_reminder_from_list(item); });
    QHeaderView* header = ui_.reminder_table->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    ui_.reminder_table->verticalHeader()->setVisible(false);
    ui_.reminder_table->setShowGrid(false);
    rem_layout->addWidget(ui_.reminder_table, 1);

    auto* add_rem_btn = right_button(QStringLiteral(" 新增 "), ui_.reminder_container);
    auto* del_rem_btn = right_button(QStringLiteral(" 删除 "), ui_.reminder_container);
    auto* manage_rem_btn = right_button(QStringLiteral(" 管理 "), ui_.reminder_container);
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
    ui_.right_widget->setMinimumWidth(200);
    ui_.right_widget->setMaximumWidth(600);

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
            ui_.reminder_table->setColumnWidth(i, int(widths[size_t(i)].get<double>()));
    } else {
        const std::vector<int> wanted = _reminder_column_font_widths();
        for (int i = 0; i < 3; ++i)
            ui_.reminder_table->setColumnWidth(i, wanted[size_t(i)]);
        if (!widths_stored) {
            reminder_columns_fitted_ = true;
            new ResizeHook(ui_.reminder_table->viewport(), [this] { _fit_reminder_columns(); });
        }
    }
    connect(ui_.reminder_table->horizontalHeader(), &QHeaderView::sectionResized, this,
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
    if (!ui_.reminder_table || !reminder_columns_fitted_)
        return;
    const std::vector<int> fitted =
        fit_column_widths(_reminder_column_font_widths(), ui_.reminder_table->viewport()->width());
    fitting_reminder_columns_ = true;
    ui_.reminder_table->setColumnWidth(0, fitted[0]);
    ui_.reminder_table->setColumnWidth(1, fitted[1]);
    fitting_reminder_columns_ = false;
}

} // namespace brindle

// The window's layout, built once by the constructor: title bar with the
// date navigation and the window buttons, the settings menu, the splitter
// with the month grid, the right panel and the hidden tools area, and the
// status bar with the countdown. Sizes are plain pixels.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/app_hotkey_host.h"
#include "Calendar/app/input_burst_watch.h"
#include "Calendar/app/lazy_list_combo_box.h"
#include "Calendar/app/single_layout_label.h"
#include "Calendar/core/config.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/hotkeys/shortcut_bindings.h"
#include "notepad/ui/notepad_feature.h"
#include "uiset/main_window_sheets.h"
#include "uiset/title_bar_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace brindle {

namespace {

// Moves the mark of a box's list from item `previous` to item `current`:
// underlined and bold, which shows whether the list's font is bold or not.
void mark_current_item(QComboBox* box, int previous, int current)
{
    if (previous >= 0)
        box->setItemData(previous, QVariant(), Qt::FontRole);
    if (current >= 0) {
        QFont mark;
        mark.setBold(true);
        mark.setUnderline(true);
        box->setItemData(current, mark, Qt::FontRole);
    }
}

QPushButton* fixed_button(const QString& text, int w, int h, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFixedSize(w, h);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

int BrindleCalendarApp::_icon_btn_d() const
{
    // "30.9" and " 40 " count as 30 and 40; "30.5" or letters give 30.
    const Json v = config_->get("icon_button_size", 30);
    long long n = 30;
    if (v.is_number_integer()) {
        n = v.get<long long>();
    } else if (v.is_number()) {
        n = (long long)std::trunc(v.get<double>());
    } else if (v.is_string()) {
        bool ok = false;
        const int parsed = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&ok);
        if (ok)
            n = parsed;
    }
    return int(std::clamp<long long>(n, 16, 48));
}

QString BrindleCalendarApp::_lock_hotkey_hint() const
{
    if (hotkey_host_)
        return hotkey_host_->bindings()._lock_hotkey_hint();
    try {
        const Json shortcuts = config_->get("shortcuts", Json::object());
        if (shortcuts.is_object() && shortcuts.contains("toggle_lock") && shortcuts["toggle_lock"].is_string()) {
            const QString key = QString::fromStdString(shortcuts["toggle_lock"].get<std::string>()).trimmed();
            if (!key.isEmpty())
                return key;
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp._lock_hotkey_hint"));
    }
    return QStringLiteral("Ctrl+L");
}

void BrindleCalendarApp::_report_unavailable(const QString& feature)
{
    // A message box rather than the status line, which the clock rewrites
    // every second.
    const QString text = QStringLiteral("「%1」暂不可用（该功能尚未接入）").arg(feature);
    _defer(
        0, [this, text] { ZhMessageBox::information(this, QStringLiteral("提示"), text); },
        QStringLiteral("feature_unavailable"));
}

void BrindleCalendarApp::setup_ui()
{
    setWindowTitle(QStringLiteral("Korvane日历"));
    ui_.central = new QWidget;
    // The two outer sheets are set before the widgets under them exist: set
    // later, each would restyle the whole built tree again.
    set_widget_style_sheet(ui_.central, _window_background_sheet());
    setCentralWidget(ui_.central);
    auto* main_layout = new QVBoxLayout(ui_.central);
    main_layout->setContentsMargins(5, 5, 5, 5);
    main_layout->setSpacing(5);

    connect(this, &BrindleCalendarApp::cloudSyncFinished, this,
            safe_slot(
                QStringLiteral("BrindleCalendarApp._on_cloud_sync_finished"),
                [this](const QString& key, bool ok, const QString& info) { _on_cloud_sync_finished(key, ok, info); }));
    cloud_sync_jobs_.clear();
    cloud_sync_seq_ = 0;
    cloud_sync_busy_ = false;

    _build_title_bar();
    _update_login_button();
    _auto_restore_login();
    _build_settings_menu();

    _build_calendar_pane(); // the splitter is in the main layout before its panes exist
    _build_right_panel();
    _build_tools_area();
    _apply_panel_sizes();

    _build_status_bar();

    features_.styles->apply_styles();
    update_window_background();
    update_lock_button();
    notepad_->update_notepad_btn_visibility();
    _update_schedule_bar_visibility();
    _defer(
        3000, [this] { _start_auto_update(); }, QStringLiteral("auto_update_boot"));
}

QString BrindleCalendarApp::_month_box_sheet() const
{
    // Unreadable colours leave the boxes to the settings restyle, as before.
    try {
        return month_box_sheet(*config_);
    } catch (const std::exception&) {
        return {};
    }
}

void BrindleCalendarApp::_give_box_role_font(QComboBox* box, const QString& role) const
{
    // An unreadable font setting leaves the box to the settings restyle.
    try {
        box->setFont(role_font(*config_, role));
    } catch (const std::exception&) {
    }
}

void BrindleCalendarApp::_build_title_bar()
{
    // Built top-down: each widget is placed in its parent as soon as it
    // exists. A finished subtree placed later is restyled whole once per
    // level it climbs, which made this bar one of the costliest parts of the
    // start-up.
    ui_.title_bar = new QWidget(ui_.central);
    ui_.title_bar->setObjectName(QStringLiteral("TitleBar"));
    set_widget_style_sheet(ui_.title_bar, _title_bar_sheet());
    ui_.title_bar->setFixedHeight(40);
    static_cast<QVBoxLayout*>(ui_.central->layout())->addWidget(ui_.title_bar);
    auto* title_layout = new QHBoxLayout(ui_.title_bar);
    title_layout->setContentsMargins(10, 0, 10, 0);

    auto* left_container = new QWidget(ui_.title_bar);
    set_widget_style_sheet(left_container, QStringLiteral("background-color:transparent"));
    title_layout->addWidget(left_container, 0);
    auto* left_layout = new QHBoxLayout(left_container);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->setSpacing(5);

    auto* year_container = new QWidget(left_container);
    left_layout->addWidget(year_container);
    auto* year_layout = new QHBoxLayout(year_container);
    year_layout->setContentsMargins(0, 0, 0, 0);
    year_layout->setSpacing(2);
    ui_.year_left_btn = fixed_button(QStringLiteral("◀"), 25, 25, year_container);
    connect(ui_.year_left_btn, &QPushButton::clicked, this, [this] { year_decrease(); });
    // The box is born under its final rules, held by its container (the
    // settings restyle keeps them there): a sheet of its own would restyle
    // it and its list once more.
    const QString box_sheet = _month_box_sheet();
    set_widget_style_sheet(year_container, box_sheet);
    auto* years = new LazyListComboBox(QComboBox::AdjustToContents, year_container);
    ui_.year_combo = years;
    _give_box_role_font(years, QStringLiteral("title"));
    for (int y = 1950; y <= 2050; ++y)
        years->addItem(QStringLiteral("%1年").arg(y));
    ui_.year_combo->setCurrentText(QStringLiteral("%1年").arg(current_year_));
    ui_.year_combo->setEditable(false);
    ui_.year_combo->setCursor(Qt::PointingHandCursor);
    // A scrolling list of the years around the shown one (the box's rules
    // ask for a list, not a menu over the whole screen), the shown year in
    // its middle, selected and underlined.
    ui_.year_combo->setMaxVisibleItems(12);
    years->set_centre_current(true);
    mark_current_item(years, -1, years->currentIndex());
    connect(years, &QComboBox::currentIndexChanged, years, [years, shown = years->currentIndex()](int index) mutable {
        mark_current_item(years, std::exchange(shown, index), index);
    });
    connect(ui_.year_combo, &QComboBox::currentTextChanged, this, [this] { on_year_month_changed(); });
    years->set_list_setup([](QAbstractItemView* list) {
        list->setMinimumWidth(130);
        // A hundred rows of one width: sized from the first row instead of
        // shaping every row's text at each style change.
        if (auto* rows = qobject_cast<QListView*>(list))
            rows->setUniformItemSizes(true);
    });
    ui_.year_right_btn = fixed_button(QStringLiteral("▶"), 25, 25, year_container);
    connect(ui_.year_right_btn, &QPushButton::clicked, this, [this] { year_increase(); });
    year_layout->addWidget(ui_.year_left_btn);
    year_layout->addWidget(ui_.year_combo);
    year_layout->addWidget(ui_.year_right_btn);

    auto* month_container = new QWidget(left_container);
    left_layout->addWidget(month_container);
    auto* month_layout = new QHBoxLayout(month_container);
    month_layout->setContentsMargins(0, 0, 0, 0);
    month_layout->setSpacing(2);
    ui_.month_left_btn = fixed_button(QStringLiteral("◀"), 25, 25, month_container);
    connect(ui_.month_left_btn, &QPushButton::clicked, this, [this] { month_decrease(); });
    set_widget_style_sheet(month_container, box_sheet);
    auto* months = new LazyListComboBox(QComboBox::AdjustToContents, month_container);
    ui_.month_combo = months;
    _give_box_role_font(months, QStringLiteral("title"));
    for (int m = 1; m <= 12; ++m)
        months->addItem(QStringLiteral("%1月").arg(m));
    ui_.month_combo->setCurrentIndex(current_month_ - 1);
    ui_.month_combo->setEditable(false);
    ui_.month_combo->setCursor(Qt::PointingHandCursor);
    ui_.month_combo->setMaxVisibleItems(12); // the whole year at once
    connect(ui_.month_combo, &QComboBox::currentTextChanged, this, [this] { on_year_month_changed(); });
    months->set_list_setup([](QAbstractItemView* list) { list->setMinimumWidth(110); });
    auto* selector_input = new InputBurstWatch([this] { _on_selector_input(); }, this);
    selector_input->watch(ui_.year_combo);
    selector_input->watch(ui_.month_combo);
    ui_.month_right_btn = fixed_button(QStringLiteral("▶"), 25, 25, month_container);
    connect(ui_.month_right_btn, &QPushButton::clicked, this, [this] { month_increase(); });
    month_layout->addWidget(ui_.month_left_btn);
    month_layout->addWidget(ui_.month_combo);
    month_layout->addWidget(ui_.month_right_btn);

    ui_.today_btn = fixed_button(QStringLiteral("今天"), 50, 25, left_container);
    connect(ui_.today_btn, &QPushButton::clicked, this, [this] { goto_today(); });
    left_layout->addWidget(ui_.today_btn);

    ui_.title_label = new SingleLayoutLabel(QStringLiteral("Korvane日历"), ui_.title_bar);
    ui_.title_label->setAlignment(Qt::AlignCenter);
    ui_.title_label->setTextFormat(Qt::PlainText); // it may show a tool name the user gave
    set_widget_style_sheet(ui_.title_label, QStringLiteral("background-color: transparent;border:none;"));
    title_layout->addWidget(ui_.title_label, 1);

    auto* right_container = new QWidget(ui_.title_bar);
    // The window buttons' rules sit in their container's sheet, set before
    // the buttons exist: one copy parsed once instead of one per button.
    // Unreadable colours leave them to the settings restyle, as before.
    QString buttons_sheet;
    try {
        buttons_sheet = title_bar_button_qss(title_ink_of(*config_));
    } catch (const std::exception&) {
    }
    set_widget_style_sheet_parts(
        right_container, {{"ground", QStringLiteral("background-color: transparent")}, {"buttons", buttons_sheet}});
    title_layout->addWidget(right_container, 0);
    _build_title_buttons(right_container, _icon_btn_d());
}

void BrindleCalendarApp::_build_title_buttons(QWidget* right_container, int side)
{
    auto* right_layout = new QHBoxLayout(right_container);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->setSpacing(8);
    const auto square = [side, right_container](const QString& tip) {
        auto* b = new QPushButton(right_container);
        b->setFixedSize(side, side);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(tip);
        return b;
    };

    ui_.login_btn = square(QStringLiteral("未登录云端账号\n点击登录"));
    ui_.login_btn->setIcon(create_status_dot_icon(QColor(0x9e, 0x9e, 0x9e), QColor(0x75, 0x75, 0x75), side));
    ui_.login_btn->setIconSize(QSize(side, side));
    connect(ui_.login_btn, &QPushButton::clicked, this, [this] { _on_login_btn_clicked(); });

    ui_.settings_btn = square(QStringLiteral("设置菜单 (F2)"));
    ui_.settings_btn->setIcon(create_gear_icon(Qt::black, side));
    ui_.settings_btn->setIconSize(QSize(side, side));

    ui_.lock_btn = square(QStringLiteral("锁定/解锁窗口位置 (%1)").arg(_lock_hotkey_hint()));
    connect(ui_.lock_btn, &QPushButton::clicked, this, [this] { toggle_window_lock(); });
    ui_.lock_btn->setIconSize(QSize(side, side));
    const Json color = config_->get("title_text_color");
    ui_.lock_btn->setIcon(create_lock_icon(
        QColor(color.is_string() ? QString::fromStdString(color.get<std::string>()) : QStringLiteral("#000000")), false,
        24, devicePixelRatioF()));

    ui_.min_btn = square(QStringLiteral("最小化"));
    connect(ui_.min_btn, &QPushButton::clicked, this, [this] { _on_minimize_clicked(); });
    ui_.max_btn = square(QStringLiteral("最大化"));
    connect(ui_.max_btn, &QPushButton::clicked, this, [this] { toggle_maximize(); });
    ui_.close_btn = square(QStringLiteral("关闭"));
    connect(ui_.close_btn, &QPushButton::clicked, this, [this] { close(); });
    // Until the styles take over, the plain window drawings.
    ui_.min_btn->setIcon(create_minimize_icon(Qt::black, side));
    ui_.close_btn->setIcon(create_close_icon(Qt::black, side));

    update_maximize_button();
    for (QPushButton* b : {ui_.login_btn, ui_.settings_btn, ui_.lock_btn, ui_.min_btn, ui_.max_btn, ui_.close_btn})
        right_layout->addWidget(b);
}

} // namespace brindle

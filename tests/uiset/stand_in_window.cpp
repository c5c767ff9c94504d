#include "stand_in_window.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/main_window_sheets.h"
#include "uiset/setting_values.h"
#include "uiset/tool_customize.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

namespace brindle::test {

StandInWindow::StandInWindow(bool with_defer) : with_defer_(with_defer)
{
    config_ = std::make_unique<Config>();
    window_config_ = std::make_unique<WindowConfig>();
    AppearanceHooks hooks;
    hooks.apply_styles = [this] { ui_->apply_styles(); };
    hooks.update_window_background = [this] { update_window_background(); };
    hooks.refresh_calendar = [this] { refresh_calendar(); };
    if (with_defer)
        hooks.defer = [this](double ms, std::function<void()> fn, const QString& key) {
            _defer(static_cast<int>(ms), std::move(fn), key);
        };
    handlers_ = std::make_unique<StyleChangeHandlers>(*config_, hooks);
    slots_ = std::make_unique<WindowStyleSlotsFor<StyleChangeHandlers>>(*handlers_);
    ui_ = std::make_unique<UiSet>(*this);

    resize(720, 520);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    central_ = new QWidget;
    root->addWidget(central_);
    auto* layout = new QVBoxLayout(central_);

    w_.title_bar = new QWidget;
    auto* tb = new QHBoxLayout(w_.title_bar);
    w_.title_label = new QLabel(QStringLiteral("Korvane日历"));
    tb->addWidget(w_.title_label);
    tb->addStretch();
    w_.login_btn = new QPushButton;
    w_.settings_btn = new QPushButton;
    w_.lock_btn = new QPushButton;
    w_.min_btn = new QPushButton;
    w_.max_btn = new QPushButton;
    w_.close_btn = new QPushButton;
    // Like the window, the buttons sit in a box of their own: its sheet holds their rules.
    auto* buttons = new QWidget;
    auto* bb = new QHBoxLayout(buttons);
    for (QPushButton* b : {w_.login_btn, w_.settings_btn, w_.lock_btn, w_.min_btn, w_.max_btn, w_.close_btn})
        bb->addWidget(b);
    tb->addWidget(buttons);
    layout->addWidget(w_.title_bar);

    auto* nav = new QHBoxLayout;
    w_.year_left_btn = new QPushButton(QStringLiteral("◀"));
    w_.year_combo = new QComboBox;
    w_.year_combo->addItem(QStringLiteral("2026年"));
    w_.year_right_btn = new QPushButton(QStringLiteral("▶"));
    w_.month_left_btn = new QPushButton(QStringLiteral("◀"));
    w_.month_combo = new QComboBox;
    w_.month_combo->addItem(QStringLiteral("12月"));
    w_.month_right_btn = new QPushButton(QStringLiteral("▶"));
    w_.today_btn = new QPushButton(QStringLiteral("今天"));
    // Like the window, each box sits in a container of its own, which holds its rules.
    for (QWidget* x :
         std::initializer_list<QWidget*>{w_.year_left_btn, w_.year_combo, w_.year_right_btn, w_.month_left_btn,
                                         w_.month_combo, w_.month_right_btn, w_.today_btn}) {
        if (qobject_cast<QComboBox*>(x)) {
            auto* box = new QWidget;
            auto* box_layout = new QHBoxLayout(box);
            box_layout->addWidget(x);
            x = box;
        }
        nav->addWidget(x);
    }
    nav->addStretch();
    layout->addLayout(nav);

    w_.week_header_widget = new QWidget;
    auto* wh = new QHBoxLayout(w_.week_header_widget);
    for (const char* d : {"一", "二", "三", "四", "五", "六", "日"}) {
        auto* l = new QLabel(QString::fromUtf8(d));
        l->setAlignment(Qt::AlignCenter);
        w_.week_labels.append(l);
        wh->addWidget(l);
    }
    layout->addWidget(w_.week_header_widget);

    w_.calendar_grid = new QWidget;
    auto* grid = new QHBoxLayout(w_.calendar_grid);
    today_cell_ = new QLabel(QStringLiteral("17"));
    today_cell_->setAlignment(Qt::AlignCenter);
    today_cell_->setMinimumSize(80, 60);
    holiday_mark_ = new QLabel(QStringLiteral("休"));
    holiday_mark_->setAlignment(Qt::AlignCenter);
    grid->addWidget(today_cell_);
    grid->addWidget(holiday_mark_);
    grid->addStretch();
    layout->addWidget(w_.calendar_grid, 1);

    tool_bar_ = new QWidget;
    auto* tbar = new QHBoxLayout(tool_bar_);
    for (const ToolCustomizeRow& row : tool_customize()) {
        if (row.locked)
            continue;
        auto* b = new QPushButton(row.disp);
        b->setCheckable(true);
        tool_buttons_[row.bname] = b;
        tools_.tools_tab_btns.append(b);
        tbar->addWidget(b);
    }
    layout->addWidget(tool_bar_);

    // Like the window, the status row is a widget of its own: its sheet holds the countdown boxes' rules.
    auto* status_bar = new QWidget;
    auto* status = new QHBoxLayout(status_bar);
    w_.status_label = new QLabel(QStringLiteral("就绪"));
    status->addWidget(w_.status_label, 1);
    w_.notepad_btn = new QPushButton(QStringLiteral("记事本"));
    w_.countdown_label = new QLabel(QStringLiteral("倒计时"));
    w_.countdown_hour_combo = new QComboBox;
    w_.countdown_hour_combo->addItem(QStringLiteral("00"));
    w_.colon_label = new QLabel(QStringLiteral(":"));
    w_.countdown_min_combo = new QComboBox;
    w_.countdown_min_combo->addItem(QStringLiteral("05"));
    w_.countdown_start_btn = new QPushButton(QStringLiteral("开始"));
    w_.countdown_start_btn->setFixedHeight(26);
    w_.countdown_remain_label = new QLabel(QStringLiteral("00:05:00"));
    for (QWidget* x :
         std::initializer_list<QWidget*>{w_.notepad_btn, w_.countdown_label, w_.countdown_hour_combo, w_.colon_label,
                                         w_.countdown_min_combo, w_.countdown_start_btn, w_.countdown_remain_label})
        status->addWidget(x);
    layout->addWidget(status_bar);
    w_.settings_menu = new QMenu(this);
}

StandInWindow::~StandInWindow() = default;

void StandInWindow::_defer(int ms, std::function<void()> fn, const QString& key)
{
    if (closing_ || !fn)
        return;
    pending_[key] = {std::max(0, ms), std::move(fn)};
}

QStringList StandInWindow::run_deferred()
{
    QStringList ran;
    for (int round = 0; round < 100 && !pending_.isEmpty(); ++round) {
        const auto due = pending_;
        pending_.clear();
        for (auto it = due.begin(); it != due.end(); ++it) {
            ran << it.key();
            it.value().fn();
        }
    }
    return ran;
}

QMap<QString, int> StandInWindow::pending_delays() const
{
    QMap<QString, int> out;
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        out[it.key()] = it.value().ms;
    return out;
}

void StandInWindow::refresh_calendar()
{
    ++refreshes_;
    const Config& c = *config_;
    QColor today(json_text(c.get("today_bg_color")));
    const long long ta = loose_int(c.get("today_bg_alpha")).value_or(255);
    set_widget_style_sheet(today_cell_,
                           QStringLiteral("background-color: %1; border: %2px solid %3;")
                               .arg(rgba_of(today, ta))
                               .arg(loose_int(c.get("grid_width")).value_or(1))
                               .arg(json_text(c.get("grid_color"))));
    QColor mark(json_text(c.get("mark_holiday_bg_color")));
    set_widget_style_sheet(holiday_mark_,
                           QStringLiteral("background-color: %1; color: %2; border-radius: %3px; font-size: %4pt;")
                               .arg(rgba_of(mark, loose_int(c.get("mark_bg_alpha")).value_or(255)))
                               .arg(json_text(c.get("mark_text_color")))
                               .arg(loose_int(c.get("mark_border_radius")).value_or(0))
                               .arg(loose_int(c.get("mark_font_size")).value_or(16)));
    const long long side = loose_int(c.get("mark_size")).value_or(24);
    holiday_mark_->setFixedSize(static_cast<int>(side), static_cast<int>(side));
}

void StandInWindow::update_window_background()
{
    ++backgrounds_;
    QColor bg(json_text(config_->get("window_bg_color")));
    set_widget_style_sheet(central_,
                           QStringLiteral("background-color: %1; border-radius: 10px;")
                               .arg(rgba_of(bg, loose_int(config_->get("window_alpha")).value_or(200))));
    ui_->apply_styles();
}

void StandInWindow::_apply_tool_customization()
{
    ++tool_customizations_;
    const Json enabled = config_->get("tool_enabled", Json::object());
    const Json names = config_->get("tool_custom_name", Json::object());
    for (const ToolCustomizeRow& row : tool_customize()) {
        const std::string key = row.bname.toStdString();
        const QString custom = names.is_object() && names.contains(key) ? json_text(names[key]).trimmed() : QString();
        const QString shown = custom.isEmpty() ? row.disp : custom;
        if (row.locked) {
            w_.title_label->setText(shown);
            setWindowTitle(shown);
            continue;
        }
        QPushButton* b = tool_buttons_.value(row.bname);
        b->setText(shown);
        const bool visible =
            !(enabled.is_object() && enabled.contains(key) && enabled[key].is_boolean() && !enabled[key].get<bool>());
        b->setVisible(visible);
    }
}

// The title-bar refreshes of other parts, reduced to their icons.
void StandInWindow::update_lock_button()
{
    ++lock_updates_;
    const int s = ui_->_icon_btn_d();
    w_.lock_btn->setFixedSize(s, s);
    w_.lock_btn->setIconSize(QSize(s, s));
    w_.lock_btn->setIcon(ui_->create_lock_icon(QColor(json_text(config_->get("title_text_color"))), true, s));
    set_widget_style_sheet(w_.lock_btn, QStringLiteral("QPushButton { background-color: transparent; border: none; }"));
}

void StandInWindow::update_maximize_button()
{
    ++max_updates_;
    const int s = ui_->_icon_btn_d();
    w_.max_btn->setIcon(ui_->create_maximize_icon(QColor(json_text(config_->get("title_text_color"))), s));
}

void StandInWindow::_update_login_button()
{
    ++login_updates_;
    const int s = ui_->_icon_btn_d();
    w_.login_btn->setFixedSize(s, s);
    w_.login_btn->setIconSize(QSize(s, s));
    w_.login_btn->setIcon(ui_->create_status_dot_icon(QColor("#9e9e9e"), QColor("#757575"), s));
    set_widget_style_sheet(w_.login_btn,
                           QStringLiteral("QPushButton { background-color: transparent; border: none; }"));
}

bool StandInWindow::on_auto_start_toggled(bool checked)
{
    if (!auto_start_writable_)
        return false;
    auto_start_ = checked;
    return true;
}

bool StandInWindow::set_reminder_music(const QString& path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    config_->set("reminder_music_file", path.toStdString());
    return true;
}

bool StandInWindow::set_app_icon(const QString& path)
{
    if (!path.isEmpty() && QPixmap(path).isNull())
        return false;
    icons_set_ << path;
    config_->set("app_icon_file", path.toStdString());
    return true;
}

} // namespace brindle::test

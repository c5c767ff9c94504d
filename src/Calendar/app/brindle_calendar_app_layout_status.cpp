// The status bar: the status line, the quick buttons (notepad, search,
// calculator, tools view, timetable mode and settings) and the countdown.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/main_window_sheets.h"

#include "Calendar/app/center_combo.h"
#include "Calendar/app/elided_line_label.h"
#include "Calendar/app/single_layout_label.h"
#include "Calendar/app/status_line_label.h"
#include "Calendar/reminders/countdown.h"
#include "notepad/ui/notepad_feature.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace brindle {

void BrindleCalendarApp::_build_status_bar()
{
    // Built top-down like the title bar: a widget placed in its parent after
    // its own children exist is restyled whole again.
    auto* status_widget = new QWidget(ui_.central);
    status_widget->setFixedHeight(30);
    // The countdown boxes are born under their final rules, held here (the
    // settings restyle keeps them here): a sheet of their own would restyle
    // them and their lists once more.
    QString countdown_sheet;
    try {
        countdown_sheet = countdown_box_sheet(*config_);
    } catch (const std::exception&) {
        // Unreadable colours leave the colours to the settings restyle; the
        // lists still scroll within a few rows.
        countdown_sheet = QStringLiteral("QComboBox { combobox-popup: 0; }");
    }
    // The quick buttons' rules are here too, for the same reason.
    set_widget_style_sheet_parts(status_widget,
                                 {{"ground", QStringLiteral("background-color:transparent")},
                                  {"countdown", countdown_sheet},
                                  {"buttons", _status_btn_qss}});
    static_cast<QVBoxLayout*>(ui_.central->layout())->addWidget(status_widget);
    auto* status_layout = new QHBoxLayout(status_widget);
    status_layout->setContentsMargins(0, 0, 0, 0);
    status_layout->setSpacing(5);

    ui_.status_label = new StatusLineLabel(QStringLiteral("就绪"), status_widget);
    ui_.status_label->setTextFormat(Qt::PlainText); // its lines quote names of tasks and files
    status_layout->addWidget(ui_.status_label);
    status_layout->addSpacing(20);

    ui_.notepad_btn = new QPushButton(QStringLiteral("记事本"), status_widget);
    ui_.notepad_btn->setCursor(Qt::PointingHandCursor);
    connect(ui_.notepad_btn, &QPushButton::clicked, this, [this] { notepad_->open_notepad_manager(); });
    status_layout->addWidget(ui_.notepad_btn);
    notepad_->set_notepad_button(ui_.notepad_btn);

    const auto button = [&](QPushButton*& slot, const QString& text, const QString& tip, auto handler) {
        status_layout->addSpacing(8);
        slot = new QPushButton(text, status_widget);
        slot->setCursor(Qt::PointingHandCursor);
        slot->setToolTip(tip);
        connect(slot, &QPushButton::clicked, this, handler);
        status_layout->addWidget(slot);
    };
    button(ui_.search_tool_btn, QStringLiteral("搜索"), QStringLiteral("打开文件搜索工具"),
           [this] { _open_file_search_tool(); });
    button(ui_.calc_open_btn, QStringLiteral("计算"), QStringLiteral("打开计算器工具"),
           [this] { _open_calculator_tool(); });
    button(ui_.tools_toggle_btn, QStringLiteral("工具"), QStringLiteral("切换显示工具/日历"),
           [this] { toggle_tools_view(); });
    button(ui_.schedule_mode_btn, QStringLiteral("工作模式"), QStringLiteral("切换日历为「课表模式」/「工作模式」"),
           [this] { _toggle_schedule_mode(); });
    button(ui_.schedule_settings_btn, QStringLiteral("课表设置"),
           QStringLiteral("打开课表设置（课程 / 时段 / 提醒 / 播放）"), [this] { _open_schedule_settings(); });
    ui_.schedule_settings_btn->setVisible(schedule_mode_);
    // The clock rewrites the status label every second: a failure that must
    // stay readable gets a line of its own. In a narrow window it is the one
    // cut (its tooltip holds it whole), never the clock.
    status_layout->addSpacing(8);
    ui_.holiday_note_label = new ElidedLineLabel(status_widget);
    ui_.holiday_note_label->hide();
    status_layout->addWidget(ui_.holiday_note_label);
    status_layout->addStretch(1);

    _build_countdown(status_layout);
    status_layout->addStretch(0);
}

void BrindleCalendarApp::_build_countdown(QHBoxLayout* status_layout)
{
    QWidget* bar = status_layout->parentWidget();
    ui_.countdown_label = new SingleLayoutLabel(QStringLiteral("倒计时："), bar);
    status_layout->addWidget(ui_.countdown_label);

    const auto combo = [this, bar] {
        // Their width is fixed, so no size of theirs needs a row measured:
        // their height comes from the font alone.
        auto* c = new CenterCombo(QComboBox::AdjustToMinimumContentsLengthWithIcon, bar);
        c->setMinimumContentsLength(1);
        _give_box_role_font(c, QStringLiteral("status"));
        c->setEditable(false);
        c->setCursor(Qt::PointingHandCursor);
        c->setFixedWidth(30);
        // The list scrolls within a few rows instead of covering the screen
        // (combobox-popup: 0 in the status bar's countdown rules).
        c->setMaxVisibleItems(10);
        c->set_list_setup([](QAbstractItemView* list) {
            list->setMinimumWidth(80);
            // Under the countdown rules the list would take a scroll bar;
            // it has always scrolled by wheel and keys without one.
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Two-digit rows of one width: sized from the first row.
            if (auto* rows = qobject_cast<QListView*>(list))
                rows->setUniformItemSizes(true);
        });
        return c;
    };
    ui_.countdown_hour_combo = combo();
    for (int h = 0; h < 100; ++h)
        ui_.countdown_hour_combo->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    ui_.countdown_hour_combo->setCurrentIndex(0);
    status_layout->addWidget(ui_.countdown_hour_combo);
    ui_.colon_label = new SingleLayoutLabel(QStringLiteral(":"), bar);
    status_layout->addWidget(ui_.colon_label);
    ui_.countdown_min_combo = combo();
    status_layout->addWidget(ui_.countdown_min_combo);
    status_layout->addSpacing(20);

    ui_.countdown_start_btn = new QPushButton(QStringLiteral("开始"), bar);
    ui_.countdown_start_btn->setFixedSize(50, 25);
    ui_.countdown_start_btn->setCursor(Qt::PointingHandCursor);
    ui_.countdown_start_btn->setObjectName(QStringLiteral("CountdownButton"));
    status_layout->addWidget(ui_.countdown_start_btn);
    status_layout->addSpacing(20);
    ui_.countdown_remain_label = new SingleLayoutLabel(bar);
    ui_.countdown_remain_label->setMinimumWidth(80);
    ui_.countdown_remain_label->setAlignment(Qt::AlignCenter);
    status_layout->addWidget(ui_.countdown_remain_label);

    ui_.countdown_timer = new QTimer(this);
    countdown_ = std::make_unique<Countdown>(
        CountdownWidgets{ui_.countdown_hour_combo, ui_.countdown_min_combo, ui_.countdown_start_btn,
                         ui_.countdown_remain_label},
        ui_.countdown_timer,
        [this](const QString& message) {
            // Shown from a clean turn of the event loop, not inside the tick.
            _defer(
                0, [this, message] { features_.reminders->show_bottom_right_message(message); },
                QStringLiteral("countdown_done"));
        },
        exclamation_beep, this);
    countdown_->update_minute_combo();
    ui_.countdown_min_combo->setCurrentIndex(5);
    connect(ui_.countdown_hour_combo, &QComboBox::currentIndexChanged, this,
            [this](int) { countdown_->update_minute_combo(); });
    connect(ui_.countdown_start_btn, &QPushButton::clicked, this, [this] { countdown_->start_countdown(); });
}

} // namespace brindle

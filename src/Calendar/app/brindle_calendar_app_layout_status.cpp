// The status bar: the status line, the quick buttons (notepad, search,
// calculator, tools view, timetable mode and settings) and the countdown.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "uiset/main_window_sheets.h"

#include "Calendar/app/center_combo.h"
#include "Calendar/app/single_layout_label.h"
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
    auto* status_widget = new QWidget(central_);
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
    set_widget_style_sheet_parts(status_widget, {{"ground", QStringLiteral("background-color:transparent")},
                                                 {"countdown", countdown_sheet},
                                                 {"buttons", _status_btn_qss}});
    static_cast<QVBoxLayout*>(central_->layout())->addWidget(status_widget);
    auto* status_layout = new QHBoxLayout(status_widget);
    status_layout->setContentsMargins(0, 0, 0, 0);
    status_layout->setSpacing(5);

    status_label_ = new SingleLayoutLabel(QStringLiteral("就绪"), status_widget);
    status_label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    status_layout->addWidget(status_label_);
    status_layout->addSpacing(20);

    notepad_btn_ = new QPushButton(QStringLiteral("记事本"), status_widget);
    notepad_btn_->setCursor(Qt::PointingHandCursor);
    connect(notepad_btn_, &QPushButton::clicked, this, [this] { notepad_->open_notepad_manager(); });
    status_layout->addWidget(notepad_btn_);
    notepad_->set_notepad_button(notepad_btn_);

    const auto button = [&](QPushButton*& slot, const QString& text, const QString& tip, auto handler) {
        status_layout->addSpacing(8);
        slot = new QPushButton(text, status_widget);
        slot->setCursor(Qt::PointingHandCursor);
        slot->setToolTip(tip);
        connect(slot, &QPushButton::clicked, this, handler);
        status_layout->addWidget(slot);
    };
    button(search_tool_btn_, QStringLiteral("搜索"), QStringLiteral("打开文件搜索工具"),
           [this] { _open_file_search_tool(); });
    button(calc_open_btn_, QStringLiteral("计算"), QStringLiteral("打开计算器工具"), [this] { _open_calculator_tool(); });
    button(tools_toggle_btn_, QStringLiteral("工具"), QStringLiteral("切换显示工具/日历"), [this] { toggle_tools_view(); });
    button(schedule_mode_btn_, QStringLiteral("工作模式"), QStringLiteral("切换日历为「课表模式」/「工作模式」"),
           [this] { _toggle_schedule_mode(); });
    button(schedule_settings_btn_, QStringLiteral("课表设置"),
           QStringLiteral("打开课表设置（课程 / 时段 / 提醒 / 播放）"),
           [this] { _open_schedule_settings(); });
    schedule_settings_btn_->setVisible(schedule_mode_);
    // The clock rewrites the status label every second: a failure that must
    // stay readable gets a line of its own.
    status_layout->addSpacing(8);
    holiday_note_label_ = new QLabel(status_widget);
    holiday_note_label_->hide();
    status_layout->addWidget(holiday_note_label_);
    status_layout->addStretch(1);

    _build_countdown(status_layout);
    status_layout->addStretch(0);
}

void BrindleCalendarApp::_build_countdown(QHBoxLayout* status_layout)
{
    QWidget* bar = status_layout->parentWidget();
    countdown_label_ = new SingleLayoutLabel(QStringLiteral("倒计时："), bar);
    status_layout->addWidget(countdown_label_);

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
    countdown_hour_combo_ = combo();
    for (int h = 0; h < 100; ++h)
        countdown_hour_combo_->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    countdown_hour_combo_->setCurrentIndex(0);
    status_layout->addWidget(countdown_hour_combo_);
    colon_label_ = new SingleLayoutLabel(QStringLiteral(":"), bar);
    status_layout->addWidget(colon_label_);
    countdown_min_combo_ = combo();
    status_layout->addWidget(countdown_min_combo_);
    status_layout->addSpacing(20);

    countdown_start_btn_ = new QPushButton(QStringLiteral("开始"), bar);
    countdown_start_btn_->setFixedSize(50, 25);
    countdown_start_btn_->setCursor(Qt::PointingHandCursor);
    countdown_start_btn_->setObjectName(QStringLiteral("CountdownButton"));
    status_layout->addWidget(countdown_start_btn_);
    status_layout->addSpacing(20);
    countdown_remain_label_ = new SingleLayoutLabel(bar);
    countdown_remain_label_->setMinimumWidth(80);
    countdown_remain_label_->setAlignment(Qt::AlignCenter);
    status_layout->addWidget(countdown_remain_label_);

    countdown_timer_ = new QTimer(this);
    countdown_ = std::make_unique<Countdown>(
        CountdownWidgets{countdown_hour_combo_, countdown_min_combo_, countdown_start_btn_, countdown_remain_label_},
        countdown_timer_,
        [this](const QString& message) {
            // Shown from a clean turn of the event loop, not inside the tick.
            _defer(0, [this, message] { features_.reminders->show_bottom_right_message(message); },
                   QStringLiteral("countdown_done"));
        },
        exclamation_beep,
        this);
    countdown_->update_minute_combo();
    countdown_min_combo_->setCurrentIndex(5);
    connect(countdown_hour_combo_, &QComboBox::currentIndexChanged, this, [this](int) {
        countdown_->update_minute_combo();
    });
    connect(countdown_start_btn_, &QPushButton::clicked, this, [this] { countdown_->start_countdown(); });
}

} // namespace brindle

#include "Calendar/reminders/reminder_popup.h"

#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/resize_hook.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/reminders/popup_input_guard.h"
#include "Calendar/reminders/popup_style.h"
#include "Calendar/reminders/popup_text_fit.h"
#include "Calendar/reminders/reminder_sound_player.h"

#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace brindle {

namespace {

const QString kOkButtonSheet = QStringLiteral("QPushButton {"
                                              " min-width: 120px;"
                                              " min-height: 40px;"
                                              " font-size: 18px;"
                                              " font-weight: bold;"
                                              " border: none;"
                                              " border-radius: 8px;"
                                              " background-color: #ff9800;"
                                              " color: #2d2d2d;"
                                              " }"
                                              " QPushButton:hover { background-color: #ffb74d; }"
                                              " QPushButton:pressed { background-color: #f57c00; }");

QRect available_area(QDialog* dialog)
{
    QScreen* screen = dialog->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

ReminderPopup::ReminderPopup(Config& config, ReminderSoundPlayer& sound, std::function<QWidget*()> parent)
    : config_(config), sound_(sound), parent_(std::move(parent))
{
}

QString ReminderPopup::sound_type_for(const QString& message)
{
    if (message.contains(QStringLiteral("倒计时")) || message.contains(QStringLiteral("主人")))
        return QStringLiteral("countdown");
    if (message.contains(QStringLiteral("任务")))
        return QStringLiteral("task");
    if (message.contains(QStringLiteral("提醒")))
        return QStringLiteral("reminder");
    return QString();
}

void ReminderPopup::show_bottom_right_message(const QString& message)
{
    const QString type = sound_type_for(message);
    if (type.isEmpty())
        sound_.play_reminder_sound();
    else
        sound_.play_reminder_sound(type);
    show_topmost_message(QStringLiteral("提示"), message, true);
}

void ReminderPopup::show_preview_popup()
{
    show_topmost_message(QStringLiteral("预览"),
                         QStringLiteral("这是提醒弹窗的预览效果\n可以查看字体、背景和大小设置"));
}

void ReminderPopup::show_topmost_message(const QString& /*title*/, const QString& message, bool is_countdown)
{
    // The caller waits until the pop-up is answered, but the other windows
    // stay usable meanwhile: the user may be typing in one of them.
    exec_dialog_modeless(build_popup(message, is_countdown));
}

QDialog* ReminderPopup::build_popup(const QString& message, bool is_countdown)
{
    const PopupStyle style = PopupStyle::from_config(config_);

    auto* dialog = new QDialog(parent_ ? parent_() : nullptr);
    dialog->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::Tool);
    dialog->setWindowTitle(QString());
    dialog->setFixedSize(style.width, style.height);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    new PopupInputGuard(dialog);

    auto* container = new QWidget(dialog);
    container->setObjectName(QStringLiteral("container"));
    container->setGeometry(0, 0, style.width, style.height);
    set_widget_style_sheet(
        container,
        QStringLiteral("QWidget { background-color: %1; border-radius: 12px; }").arg(rgba_text(style.background)));

    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(25, 25, 25, 25);
    layout->setSpacing(15);

    const bool clock_icon = is_countdown || message.contains(QStringLiteral("倒计时"));
    auto* icon_label = new QLabel(clock_icon ? QStringLiteral("⏰") : QStringLiteral("🔔"));
    icon_label->setObjectName(QStringLiteral("icon_label"));
    set_widget_style_sheet(
        icon_label, QStringLiteral("font-size: %1px; background-color: transparent;").arg(popup_icon_px(style.height)));
    icon_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon_label);

    auto* rule = new QFrame;
    rule->setObjectName(QStringLiteral("rule"));
    rule->setFrameShape(QFrame::HLine);
    set_widget_style_sheet(rule, QStringLiteral("background-color: #ff9800; max-height: 2px;"));
    layout->addWidget(rule);

    auto* msg_label = new QLabel(message);
    msg_label->setObjectName(QStringLiteral("msg_label"));
    msg_label->setTextFormat(Qt::PlainText); // the task's name as typed, its line breaks kept
    QFont font(style.font_family, style.font_size);
    font.setBold(style.bold);
    msg_label->setFont(font);
    set_widget_style_sheet(msg_label,
                           QStringLiteral("color: %1; background-color: transparent;").arg(rgba_text(style.text)));
    // The label takes the room between the rule and the button and never asks
    // for more: the text is laid out to fit it once the layout has settled.
    msg_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    msg_label->setWordWrap(true);
    msg_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(msg_label, 1);

    auto* btn_layout = new QHBoxLayout;
    btn_layout->addStretch();
    auto* ok_btn = new QPushButton(QStringLiteral("知道了"));
    ok_btn->setObjectName(QStringLiteral("ok_btn"));
    // Answered by a click only: a Return or a blank typed for another window
    // as the pop-up comes must not press it.
    ok_btn->setAutoDefault(false);
    ok_btn->setFocusPolicy(Qt::NoFocus);
    set_widget_style_sheet(ok_btn, kOkButtonSheet);
    btn_layout->addWidget(ok_btn);
    btn_layout->addStretch();
    layout->addLayout(btn_layout);

    QObject::connect(ok_btn, &QPushButton::clicked, dialog, [this, dialog] {
        sound_.stop_reminder_sound();
        dialog->accept();
    });

    // The text is laid out for the label's room now and again whenever that
    // room changes (the style sheets' sizes settle when the pop-up shows).
    const auto fit_text = [msg_label, message, font] {
        const QRect area = msg_label->contentsRect();
        msg_label->setText(fit_popup_text(message, font, area.width(), area.height()));
    };
    container->ensurePolished();
    layout->activate();
    fit_text();
    new ResizeHook(msg_label, fit_text);

    dialog->move(popup_position(available_area(dialog), style.width, style.height));
    return dialog;
}

} // namespace brindle

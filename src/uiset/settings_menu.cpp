#include "uiset/settings_menu.h"

#include "Calendar/core/widgets/zh_dialogs.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>

namespace brindle {

SettingsMenu::SettingsMenu(QWidget* window, SettingsMenuActions actions) : window_(window)
{
    settings_menu_ = new QMenu(window);
    settings_menu_->setObjectName(QStringLiteral("settings_menu"));
    reminder_action_ = new QAction(QStringLiteral("提醒管理"), window);
    festival_action_ = new QAction(QStringLiteral("节日管理"), window);
    notepad_action_ = new QAction(QStringLiteral("记事本管理"), window);
    style_action_ = new QAction(QStringLiteral("样式设置"), window);
    task_action_ = new QAction(QStringLiteral("任务管理"), window);
    auto_start_action_ = new QAction(QStringLiteral("开机自动启动"), window);

    connect_entry(reminder_action_, actions.open_reminder_manager);
    auto_start_action_->setCheckable(true);
    auto_start_action_->setChecked(actions.check_auto_start_status && actions.check_auto_start_status());
    QPointer<QAction> auto_start = auto_start_action_;
    QObject::connect(auto_start_action_, &QAction::triggered, window,
                     [this, auto_start, toggle = actions.on_auto_start_toggled](bool checked) {
                         const bool done = toggle ? toggle(checked) : false;
                         if (!toggle)
                             ZhMessageBox::information(window_, QStringLiteral("提示"),
                                                       QStringLiteral("该功能暂不可用"));
                         // A change that did not happen is taken back from the check mark.
                         if (!done && auto_start) {
                             const QSignalBlocker block(auto_start);
                             auto_start->setChecked(!checked);
                         }
                     });
    connect_entry(festival_action_, actions.open_festival_manager);
    connect_entry(notepad_action_, actions.open_notepad_manager);
    connect_entry(style_action_, actions.open_style_settings);
    connect_entry(task_action_, actions.open_task_manager);

    cloud_submenu_ = new QMenu(QStringLiteral("云服务中心"), window);
    struct CloudEntry {
        QAction** slot;
        const char* text;
        const char* key;
    };
    const CloudEntry entries[] = {
        {&member_action_, "会员中心", "member"},
        {&device_action_, "设备管理", "devices"},
        {&cloud_storage_action_, "云空间管理", "cloud_storage"},
        {&msg_action_, "留言交流", "msg"},
        {&tutorial_action_, "使用教程", "tutorial"},
        {&update_action_, "检查更新", "update"},
    };
    for (const CloudEntry& e : entries) {
        *e.slot = new QAction(QString::fromUtf8(e.text), window);
        std::function<void()> fn;
        if (actions.open_cloud)
            fn = [open = actions.open_cloud, key = QString::fromLatin1(e.key)] { open(key); };
        connect_entry(*e.slot, fn);
        cloud_submenu_->addAction(*e.slot);
    }

    settings_menu_->addMenu(cloud_submenu_);
    settings_menu_->addAction(task_action_);
    settings_menu_->addAction(reminder_action_);
    settings_menu_->addAction(festival_action_);
    settings_menu_->addAction(notepad_action_);
    settings_menu_->addAction(style_action_);
    settings_menu_->addSeparator();
    settings_menu_->addAction(auto_start_action_);
    settings_menu_->addSeparator();
    shortcuts_settings_action_ = new QAction(QStringLiteral("快捷键设置"), window);
    connect_entry(shortcuts_settings_action_, actions.show_shortcut_settings);
    settings_menu_->addAction(shortcuts_settings_action_);
}

SettingsMenu::Widgets SettingsMenu::widgets() const
{
    return {
        .settings_menu = settings_menu_,
        .cloud_submenu = cloud_submenu_,
        .task_action = task_action_,
        .reminder_action = reminder_action_,
        .festival_action = festival_action_,
        .notepad_action = notepad_action_,
        .style_action = style_action_,
        .auto_start_action = auto_start_action_,
        .shortcuts_settings_action = shortcuts_settings_action_,
        .member_action = member_action_,
        .device_action = device_action_,
        .cloud_storage_action = cloud_storage_action_,
        .msg_action = msg_action_,
        .tutorial_action = tutorial_action_,
        .update_action = update_action_,
    };
}

void SettingsMenu::connect_entry(QAction* action, std::function<void()> fn)
{
    QWidget* window = window_;
    QObject::connect(action, &QAction::triggered, window, [window, fn = std::move(fn)] {
        if (fn)
            fn();
        else
            ZhMessageBox::information(window, QStringLiteral("提示"), QStringLiteral("该功能暂不可用"));
    });
}

} // namespace brindle

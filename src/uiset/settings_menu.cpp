#include "uiset/settings_menu.h"

#include "Calendar/core/widgets/zh_dialogs.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>

namespace brindle {

SettingsMenu::SettingsMenu(QWidget* window, SettingsMenuActions actions) : window_(window)
{
    ui_.settings_menu = new QMenu(window);
    ui_.settings_menu->setObjectName(QStringLiteral("settings_menu"));
    ui_.reminder_action = new QAction(QStringLiteral("提醒管理"), window);
    ui_.festival_action = new QAction(QStringLiteral("节日管理"), window);
    ui_.notepad_action = new QAction(QStringLiteral("记事本管理"), window);
    ui_.style_action = new QAction(QStringLiteral("样式设置"), window);
    ui_.task_action = new QAction(QStringLiteral("任务管理"), window);
    ui_.auto_start_action = new QAction(QStringLiteral("开机自动启动"), window);

    connect_entry(ui_.reminder_action, actions.open_reminder_manager);
    ui_.auto_start_action->setCheckable(true);
    ui_.auto_start_action->setChecked(actions.check_auto_start_status && actions.check_auto_start_status());
    QPointer<QAction> auto_start = ui_.auto_start_action;
    QObject::connect(ui_.auto_start_action, &QAction::triggered, window,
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
    connect_entry(ui_.festival_action, actions.open_festival_manager);
    connect_entry(ui_.notepad_action, actions.open_notepad_manager);
    connect_entry(ui_.style_action, actions.open_style_settings);
    connect_entry(ui_.task_action, actions.open_task_manager);

    ui_.cloud_submenu = new QMenu(QStringLiteral("云服务中心"), window);
    struct CloudEntry {
        QAction** slot;
        const char* text;
        const char* key;
    };
    const CloudEntry entries[] = {
        {&ui_.member_action, "会员中心", "member"},
        {&ui_.device_action, "设备管理", "devices"},
        {&ui_.cloud_storage_action, "云空间管理", "cloud_storage"},
        {&ui_.msg_action, "留言交流", "msg"},
        {&ui_.tutorial_action, "使用教程", "tutorial"},
        {&ui_.update_action, "检查更新", "update"},
    };
    for (const CloudEntry& e : entries) {
        *e.slot = new QAction(QString::fromUtf8(e.text), window);
        std::function<void()> fn;
        if (actions.open_cloud)
            fn = [open = actions.open_cloud, key = QString::fromLatin1(e.key)] { open(key); };
        connect_entry(*e.slot, fn);
        ui_.cloud_submenu->addAction(*e.slot);
    }

    ui_.settings_menu->addMenu(ui_.cloud_submenu);
    ui_.settings_menu->addAction(ui_.task_action);
    ui_.settings_menu->addAction(ui_.reminder_action);
    ui_.settings_menu->addAction(ui_.festival_action);
    ui_.settings_menu->addAction(ui_.notepad_action);
    ui_.settings_menu->addAction(ui_.style_action);
    ui_.settings_menu->addSeparator();
    ui_.settings_menu->addAction(ui_.auto_start_action);
    ui_.settings_menu->addSeparator();
    ui_.shortcuts_settings_action = new QAction(QStringLiteral("快捷键设置"), window);
    connect_entry(ui_.shortcuts_settings_action, actions.show_shortcut_settings);
    ui_.settings_menu->addAction(ui_.shortcuts_settings_action);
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

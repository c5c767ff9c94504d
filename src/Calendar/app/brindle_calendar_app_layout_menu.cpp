// The settings menu under the gear button and its cloud submenu. Entries of
// features this build does not carry yet report that in the status line.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/core/zh_dialogs.h"
#include "Calendar/reminders/auto_start_setting.h"

#include <QLabel>
#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace brindle {

void BrindleCalendarApp::_build_settings_menu()
{
    settings_menu = new QMenu(this);
    const auto action = [this](const QString& text) { return new QAction(text, this); };
    reminder_action = action(QStringLiteral("提醒管理"));
    festival_action = action(QStringLiteral("节日管理"));
    notepad_action = action(QStringLiteral("记事本管理"));
    style_action = action(QStringLiteral("样式设置"));
    task_action = action(QStringLiteral("任务管理"));
    auto_start_action = action(QStringLiteral("开机自动启动"));

    const auto unavailable = [this](QAction* a) {
        const QString name = a->text();
        connect(a, &QAction::triggered, this, [this, name] { _report_unavailable(name); });
    };
    unavailable(reminder_action);
    auto_start_action->setCheckable(true);
    bool auto_start = false;
    try {
        auto_start = AutoStartSetting().check_auto_start_status();
    } catch (...) {
    }
    auto_start_action->setChecked(auto_start);
    connect(auto_start_action, &QAction::triggered, this, [this](bool checked) { on_auto_start_toggled(checked); });
    unavailable(festival_action);
    unavailable(notepad_action);
    unavailable(style_action);
    unavailable(task_action);

    cloud_submenu = new QMenu(QStringLiteral("云服务中心"), this);
    const struct {
        QAction** slot;
        const char* text;
        const char* key;
    } entries[] = {
        {&member_action, "会员中心", "member"},       {&device_action, "设备管理", "devices"},
        {&cloud_storage_action, "云空间管理", "cloud_storage"}, {&msg_action, "留言交流", "msg"},
        {&tutorial_action, "使用教程", "tutorial"},   {&update_action, "检查更新", "update"},
    };
    for (const auto& e : entries) {
        *e.slot = action(QString::fromUtf8(e.text));
        const QString key = QString::fromLatin1(e.key);
        connect(*e.slot, &QAction::triggered, this, [this, key] { _open_cloud(key); });
        cloud_submenu->addAction(*e.slot);
    }

    settings_menu->addMenu(cloud_submenu);
    settings_menu->addAction(task_action);
    settings_menu->addAction(reminder_action);
    settings_menu->addAction(festival_action);
    settings_menu->addAction(notepad_action);
    settings_menu->addAction(style_action);
    settings_menu->addSeparator();
    settings_menu->addAction(auto_start_action);
    connect(settings_btn, &QPushButton::clicked, this, [this] { show_settings_menu(); });
    settings_menu->addSeparator();
    shortcuts_settings_action = action(QStringLiteral("快捷键设置"));
    unavailable(shortcuts_settings_action);
    settings_menu->addAction(shortcuts_settings_action);
}

void BrindleCalendarApp::show_settings_menu()
{
    _defer(0, [this] {
        if (settings_menu && settings_btn)
            settings_menu->exec(settings_btn->mapToGlobal(QPoint(0, settings_btn->height())));
    }, QStringLiteral("settings_menu"));
}

void BrindleCalendarApp::on_auto_start_toggled(bool checked)
{
    // A failed change is reported and the check mark goes back.
    AutoStartSetting().on_auto_start_toggled(checked, status_label, auto_start_action);
}

void BrindleCalendarApp::_open_cloud(const QString& kind)
{
    Q_UNUSED(kind);
    if (!features_.cloud->present()) {
        _defer(0, [this] {
            ZhMessageBox::information(this, QStringLiteral("提示"),
                                      QStringLiteral("云端模块未加载（brindle_cloud 缺失或导入失败）。"));
        }, QStringLiteral("cloud_missing"));
        return;
    }
    _report_unavailable(QStringLiteral("云服务中心"));
}

} // namespace brindle

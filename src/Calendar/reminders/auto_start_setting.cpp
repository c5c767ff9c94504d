#include "Calendar/reminders/auto_start_setting.h"

#include "Calendar/core/console_diagnostic.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalBlocker>

namespace brindle {

namespace {

void set_checked_quietly(QObject* control, bool checked)
{
    const QSignalBlocker blocker(control);
    if (auto* action = qobject_cast<QAction*>(control))
        action->setChecked(checked);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setChecked(checked);
}

} // namespace

AutoStartSetting::AutoStartSetting(XdgAutostart entry) : entry_(std::move(entry)) { }

XdgAutostart AutoStartSetting::default_entry()
{
    return XdgAutostart(QStringLiteral("BrindleCalendar"), QCoreApplication::applicationFilePath());
}

bool AutoStartSetting::set_auto_start(bool enabled, QString* error)
{
    QString reason;
    const bool ok = enabled ? entry_.enable(&reason) : entry_.disable(&reason);
    if (!ok) {
        print_diagnostic_line(QStringLiteral("设置开机自启动失败: ") + reason);
        if (error)
            *error = reason;
    }
    return ok;
}

bool AutoStartSetting::check_auto_start_status() const
{
    return entry_.exists();
}

void AutoStartSetting::on_auto_start_toggled(bool checked, QLabel* status_label, QObject* control)
{
    QString reason;
    if (set_auto_start(checked, &reason)) {
        if (status_label)
            status_label->setText(checked ? QStringLiteral("已开启开机自动启动")
                                          : QStringLiteral("已关闭开机自动启动"));
        return;
    }
    if (status_label)
        status_label->setText(QStringLiteral("设置开机自启动失败: ") + reason);
    if (control)
        set_checked_quietly(control, !checked);
}

} // namespace brindle

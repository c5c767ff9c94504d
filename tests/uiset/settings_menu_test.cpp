#include "stand_in_window.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "uiset/settings_menu.h"

#include <QAction>
#include <QMessageBox>
#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::test;

TEST(SettingsMenu, EntriesInOrderAndMissingFeaturesSaySo)
{
    StandInWindow win;
    int styles = 0;
    QStringList cloud_keys;
    SettingsMenuActions actions;
    actions.open_style_settings = [&] { ++styles; };
    actions.open_cloud = [&](const QString& key) { cloud_keys << key; };
    actions.check_auto_start_status = [] { return true; };
    actions.on_auto_start_toggled = [](bool) { return false; }; // the change fails
    SettingsMenu menu(&win, actions);

    QStringList texts;
    for (QAction* a : menu.widgets().settings_menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts,
              (QStringList{"云服务中心", "任务管理", "提醒管理", "节日管理", "记事本管理", "样式设置", "-",
                           "开机自动启动", "-", "快捷键设置"}));
    EXPECT_TRUE(menu.widgets().auto_start_action->isChecked());

    menu.widgets().style_action->trigger();
    EXPECT_EQ(styles, 1);
    menu.widgets().device_action->trigger();
    EXPECT_EQ(cloud_keys, QStringList{"devices"});

    QStringList boxes;
    set_dialog_answer_hook([&](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d))
            boxes << box->text();
        d.accept();
    });
    menu.widgets().task_action->trigger();
    menu.widgets().auto_start_action->trigger(); // unchecks, fails, is put back
    set_dialog_answer_hook({});
    EXPECT_EQ(boxes, QStringList{"该功能暂不可用"});
    EXPECT_TRUE(menu.widgets().auto_start_action->isChecked());
}

TEST(SettingsMenu, ShownOnALaterTurnBelowTheGearButton)
{
    StandInWindow win;
    win.show();
    QList<QPoint> shown;
    win.ui_->set_menu_runner([&](QMenu*, const QPoint& pos) { shown << pos; });
    win.ui_->show_settings_menu();
    win.ui_->show_settings_menu();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(win.pending_delays().value(QStringLiteral("settings_menu"), -1), 0);
    win.run_deferred();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), win.w_.settings_btn->mapToGlobal(QPoint(0, win.w_.settings_btn->height())));

    StandInWindow direct(false);
    direct.ui_->set_menu_runner([&](QMenu*, const QPoint& pos) { shown << pos; });
    direct.ui_->show_settings_menu();
    EXPECT_EQ(shown.size(), 2);
}

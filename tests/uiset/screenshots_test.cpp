// Pictures of the stand-in window and of every tab of the style settings
// dialog, light and dark, for looking at by eye. Runs only when
// BRINDLE_UISET_SHOTS names a folder (for example under xvfb-run).
#include "stand_in_window.h"

#include "Calendar/core/skins.h"
#include "uiset/style_settings_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPalette>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace brindle;
using namespace brindle::test;

namespace {

QPalette dark_palette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x23));
    p.setColor(QPalette::WindowText, QColor(0xe9, 0xe9, 0xea));
    p.setColor(QPalette::Base, QColor(0x25, 0x25, 0x28));
    p.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2f));
    p.setColor(QPalette::Text, QColor(0xe9, 0xe9, 0xea));
    p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x38));
    p.setColor(QPalette::ButtonText, QColor(0xe9, 0xe9, 0xea));
    return p;
}

void shoot(const QString& dir, bool dark)
{
    const QPalette saved = QApplication::palette();
    if (dark)
        QApplication::setPalette(dark_palette());
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    {
        StandInWindow win;
        if (dark)
            win.host_config().set_current_skin("暗黑皮肤");
        win.update_window_background();
        win.refresh_calendar();
        win.run_deferred();
        win.show();
        QTest::qWait(100);
        ASSERT_TRUE(win.grab().save(dir + QStringLiteral("/window_%1.png").arg(theme)));

        std::unique_ptr<QDialog> dlg(build_style_settings_dialog(*win.ui_));
        dlg->show();
        auto* tabs = dlg->findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QTest::qWait(80);
            ASSERT_TRUE(dlg->grab().save(dir + QStringLiteral("/dialog_%1_tab%2.png").arg(theme).arg(i)));
        }
    }
    QApplication::setPalette(saved);
}

} // namespace

TEST(Screenshots, WindowAndDialogTabsLightAndDark)
{
    const QString dir = qEnvironmentVariable("BRINDLE_UISET_SHOTS");
    if (dir.isEmpty())
        GTEST_SKIP() << "set BRINDLE_UISET_SHOTS to a folder to take pictures";
    QDir().mkpath(dir);
    const Json saved = skins();
    shoot(dir, false);
    shoot(dir, true);
    skins() = saved;
}

// Each dialog shown and grabbed as it would appear, filled with typical data.
// The pictures go to BRINDLE_SCREENSHOT_DIR when it is set (for a look under
// a real X server), else to a temporary folder.
#include <gtest/gtest.h>

#include "Calendar/festivals/festival_dialogs.h"
#include "Calendar/festivals/festival_edit_dialog.h"
#include "Calendar/festivals/festival_manager_window.h"
#include "Calendar/festivals/holiday_settings_dialog.h"
#include "festival_test_host.h"
#include "holiday_sources/holiday_settings_file.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>

namespace brindle {
namespace {

using test::DialogScript;
using test::FakeFestivalHost;

class DialogPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString wanted = qEnvironmentVariable("BRINDLE_SCREENSHOT_DIR");
        folder_ = wanted.isEmpty() ? tmp_.path() : wanted;
        QDir().mkpath(folder_);
        holiday_sources::set_data_dir(QString());
    }

    // Shows the dialog, lets it lay out and paint, and saves it.
    QImage take(QDialog& d, const QString& name)
    {
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        QTest::qWait(50);
        QImage image = d.grab().toImage();
        EXPECT_TRUE(image.save(QDir(folder_).filePath(name)));
        d.hide();
        return image;
    }

    QTemporaryDir tmp_;
    QString folder_;
    FakeFestivalHost host_;
    FestivalDialogs dialogs_{host_};
    DialogScript script_;
};

TEST_F(DialogPictures, ManagerSettingsAndEditor)
{
    host_.festivals_->add_festival("妈妈生日", "solar", 3, 8, false);
    host_.festivals_->add_festival("中秋团圆", "lunar", 8, 15, false);
    host_.festivals_->add_festival("母亲节", "weekday", 5, nullptr, false, 2, 6, false);
    host_.festivals_->add_festival("周五例会", "weekday", 0, nullptr, false, 0, 4, true);
    holiday_sources::update_settings([](holiday_sources::SettingsRecord& r) {
        r["last_update"] = "2026-03-04 10:00:00";
        r["last_source"] = "腾讯/Timor · 节假日 API（免 key）";
        r["last_result"] = "更新成功（数据源：腾讯/Timor · 节假日 API（免 key）），共 12 条";
    });

    script_.then([&](QDialog& d) {
        auto& w = dynamic_cast<FestivalManagerWindow&>(d);
        const QImage manager = take(w, "festival_manager.png");
        EXPECT_EQ(manager.size() / manager.devicePixelRatio(), QSize(800, 500));

        script_.then([&](QDialog& s) {
            const QImage settings = take(s, "holiday_settings.png");
            EXPECT_EQ(settings.size() / settings.devicePixelRatio(), QSize(620, 460));
            s.accept();
        });
        w.widgets().settings_btn->click();
        host_.run_deferred();

        script_.then([&](QDialog& e) {
            auto& editor = dynamic_cast<FestivalEditDialog&>(e);
            EXPECT_EQ(editor.widgets().name_edit->text(), "母亲节");
            EXPECT_FALSE(take(editor, "festival_edit_weekday.png").isNull());
            editor.widgets().type_combo->setCurrentIndex(0);
            EXPECT_FALSE(take(editor, "festival_edit_solar.png").isNull());
            e.reject();
        });
        emit w.widgets().tree->itemDoubleClicked(w.widgets().tree->topLevelItem(2), 0);
        host_.run_deferred();
        d.accept();
    });
    dialogs_.open_festival_manager();
    host_.run_deferred();
    EXPECT_TRUE(script_.done());
}

} // namespace
} // namespace brindle

// The window's own grounds are the settings' own: a user's colour and alpha,
// and every built-in skin's, reach the window and the title bar exactly as
// set; only the texts on them take readable shades.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/skin_inks.h"
#include "Calendar/core/skins.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace brindle {
namespace {

struct GroundCase {
    const char* what;
    Json settings;
    const char* window;    // the central widget's ground
    const char* title_bar; // the title bar's ground
};

Json skin(const char* name)
{
    Json s = builtin_skins().at(name);
    s["current_skin"] = name;
    return s;
}

TEST(WindowGrounds, TheUsersAndTheSkinsGroundsStayAsSet)
{
    const GroundCase cases[] = {
        {"a user's opaque grey window with black text (3.34:1)",
         {{"window_bg_color", "#606060"}, {"window_alpha", 255}, {"status_text_color", "#000000"}},
         "background-color: rgba(96, 96, 96, 255); border-radius: 10px;",
         "background-color: rgba(208, 208, 208, 255);"},
        {"the glass skin", skin("水晶皮肤"), "background-color: rgba(0, 0, 0, 5); border-radius: 10px;",
         "background-color: rgba(0, 0, 0, 5);"},
        {"the fresh green skin", skin("清新绿皮肤"), "background-color: rgba(232, 245, 233, 40); border-radius: 10px;",
         "background-color: rgba(121, 230, 114, 111);"},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDataDir data;
        test::write_bytes(data.file(QStringLiteral("config.json")), QByteArray::fromStdString(c.settings.dump()));
        BrindleCalendarApp w(AppFeatures::null_features());
        w.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.widgets().central->styleSheet().startsWith(QString::fromUtf8(c.window)))
            << w.widgets().central->styleSheet().toStdString();
        EXPECT_TRUE(w.widgets().title_bar->styleSheet().startsWith(QString::fromUtf8(c.title_bar)))
            << w.widgets().title_bar->styleSheet().toStdString();
        // Restyling leaves the stored settings alone.
        for (const auto& [key, value] : c.settings.items())
            EXPECT_EQ(w.config().get(key), value) << key;
        // The status text reads on the window as it really is, over a black
        // and over a white desktop.
        EXPECT_GE(_worst_contrast_over_desktops(status_text_of(w.config()), window_ground_of(w.config())), 3.0);
        w.close();
    }
}

// The contrast rule keeps the text a user's opaque colour already carries
// at 3:1: black on the grey above stays black.
TEST(WindowGrounds, AUsersOpaqueColourKeepsTheTextTheRuleGives)
{
    test::TempDataDir data;
    Config cfg;
    cfg.put("window_bg_color", "#606060");
    cfg.put("window_alpha", 255);
    cfg.put("status_text_color", "#000000");
    EXPECT_EQ(status_text_of(cfg), QColor(0, 0, 0));
    cfg.put("window_bg_color", "#333333"); // black fails there: white, as the rule says
    EXPECT_EQ(status_text_of(cfg), QColor(255, 255, 255));
}

} // namespace
} // namespace brindle

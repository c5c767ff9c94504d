// The reminder pop-up's own change slots: no control reaches them; each
// stores its setting and refreshes nothing of the window.
#include "stand_in_window.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/widgets/dialog_exec.h"

#include <QColorDialog>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace brindle;
using namespace brindle::test;

namespace {

Json popup_settings_on_disk()
{
    return load_json(config_file(), Json::object());
}

TEST(PopupStyleSlots, FontFamilyIsStoredAndNothingIsRestyled)
{
    StandInWindow win;
    const int refreshes = win.refreshes_;
    const int backgrounds = win.backgrounds_;
    win.ui_->_on_popup_font_changed(QStringLiteral("Noto Serif CJK SC"));
    EXPECT_EQ(popup_settings_on_disk()["popup_font_family"], "Noto Serif CJK SC");
    EXPECT_EQ(win.refreshes_, refreshes);
    EXPECT_EQ(win.backgrounds_, backgrounds);
}

TEST(PopupStyleSlots, TextColourFromAParentlessWhiteStartedDialogOrNothingOnCancel)
{
    StandInWindow win;
    QPushButton swatch;
    swatch.setStyleSheet(QStringLiteral("background-color: #123456"));
    QColor initial;
    bool parentless = false;
    set_dialog_answer_hook([&](QDialog& d) {
        auto& colours = static_cast<QColorDialog&>(d);
        initial = colours.currentColor();
        parentless = colours.parentWidget() == nullptr;
        colours.setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        colours.accept();
    });
    win.ui_->_on_popup_text_color_changed(&swatch);
    EXPECT_EQ(initial, QColor(Qt::white));
    EXPECT_TRUE(parentless);
    EXPECT_EQ(popup_settings_on_disk()["popup_text_color"], "#abcdef");
    EXPECT_TRUE(swatch.styleSheet().startsWith(QStringLiteral("background-color: #abcdef")));

    // Cancelled: the setting and the swatch stay.
    set_dialog_answer_hook([](QDialog& d) { d.reject(); });
    win.ui_->_on_popup_text_color_changed(&swatch);
    EXPECT_EQ(popup_settings_on_disk()["popup_text_color"], "#abcdef");
    EXPECT_TRUE(swatch.styleSheet().startsWith(QStringLiteral("background-color: #abcdef")));
    // No button given: only the setting.
    set_dialog_answer_hook([](QDialog& d) {
        static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x10, 0x20, 0x30));
        d.accept();
    });
    win.ui_->_on_popup_text_color_changed(nullptr);
    set_dialog_answer_hook({});
    EXPECT_EQ(popup_settings_on_disk()["popup_text_color"], "#102030");
}

} // namespace

#include "stand_in_window.h"
#include "Calendar/core/data_paths.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace brindle;
using namespace brindle::test;

namespace {

// Restores the application font after a test.
struct AppFontGuard {
    QFont saved_ = QApplication::font();
    ~AppFontGuard() { QApplication::setFont(saved_); }
};

} // namespace

TEST(FontSweep, EqualFontDoesNothingAndAChangeSweepsInSteps)
{
    AppFontGuard guard;
    StandInWindow win;
    win.host_config().put("status_font_family", "DejaVu Sans");
    win.host_config().put("status_font_size", 10);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    win.ui_->_apply_global_ui_font();
    EXPECT_FALSE(win.ui_->font_sweep_pending());
    EXPECT_TRUE(win.pending_delays().isEmpty());

    // Widgets frozen at the old default, and ones that must keep their font.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 9));
    std::vector<std::unique_ptr<QLabel>> frozen;
    for (int i = 0; i < 400; ++i) {
        frozen.push_back(std::make_unique<QLabel>());
        frozen.back()->setFont(QFont(QStringLiteral("DejaVu Serif"), 9));
    }
    QLabel other_size, pixel_sized;
    other_size.setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
    QFont px(QStringLiteral("DejaVu Serif"));
    px.setPixelSize(12);
    pixel_sized.setFont(px);

    win.ui_->_apply_global_ui_font();
    EXPECT_EQ(QApplication::font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(win.pending_delays().value(QStringLiteral("ui_font_sweep")), 220);
    int steps = 0;
    while (!win.pending_delays().isEmpty() && steps < 100) {
        win.run_deferred();
        ++steps;
    }
    EXPECT_FALSE(win.ui_->font_sweep_pending());
    EXPECT_EQ(win.ui_->font_sweep_index(), 0);
    for (const auto& l : frozen)
        ASSERT_EQ(l->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(other_size.font().pointSize(), 14);
    EXPECT_EQ(other_size.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(pixel_sized.font().pixelSize(), 12);
}

TEST(FontSweep, StepsOf150AndNothingWhileClosing)
{
    AppFontGuard guard;
    StandInWindow win;
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 9));
    std::vector<std::unique_ptr<QWidget>> many;
    for (int i = 0; i < 400; ++i)
        many.push_back(std::make_unique<QWidget>());
    win.host_config().put("status_font_family", "DejaVu Sans");
    win.ui_->_apply_global_ui_font();
    const int total = static_cast<int>(QApplication::allWidgets().size());
    win.ui_->_apply_global_ui_font_sweep();
    EXPECT_EQ(win.ui_->font_sweep_index(), 150);
    EXPECT_EQ(win.pending_delays().value(QStringLiteral("ui_font_sweep")), 0);
    win.closing_ = true;
    win.ui_->_apply_global_ui_font_sweep();
    EXPECT_EQ(win.ui_->font_sweep_index(), 150);
    win.closing_ = false;
    win.ui_->_apply_global_ui_font_sweep();
    EXPECT_EQ(win.ui_->font_sweep_index(), std::min(300, total));

    // A second change restarts from the start, comparing with the font before it.
    win.host_config().put("status_font_size", 12);
    win.ui_->_apply_global_ui_font();
    EXPECT_EQ(win.ui_->font_sweep_index(), 0);
    EXPECT_TRUE(win.ui_->font_sweep_pending());
}

TEST(FontSweep, TextStyleStoresThreeKeysAndRestyles)
{
    AppFontGuard guard;
    StandInWindow win;
    win.ui_->_apply_text_style(QStringLiteral("status"), QStringLiteral("DejaVu Sans"), 13, QStringLiteral("bold"));
    const Json saved = load_json(config_file(), Json::object());
    EXPECT_EQ(saved["status_font_family"], "DejaVu Sans");
    EXPECT_EQ(saved["status_font_size"], 13);
    EXPECT_EQ(saved["status_font_weight"], "bold");
    EXPECT_EQ(QApplication::font().pointSize(), 13);
    EXPECT_EQ(win.w_.status_label->font().weight(), QFont::Bold);
}

// Windows are kept inside the available area of their screen as they are
// shown: larger ones are made smaller, ones past an edge are moved back.
#include "Calendar/core/widgets/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMoveEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace brindle;

namespace {

QRect area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class ScreenFitTest : public testing::Test {
protected:
    void SetUp() override { qApp->installEventFilter(&fit_); }
    ScreenFit fit_;
};

TEST_F(ScreenFitTest, AWindowIsShownInsideTheAvailableArea)
{
    const QRect a = area();
    struct Case {
        const char* what;
        QSize size;
        QPoint pos; // (-1, -1): left where the toolkit puts it
    };
    const Case cases[] = {
        {"wider and taller than the area", a.size() + QSize(300, 200), {-1, -1}},
        {"wider only", QSize(a.width() + 100, a.height() / 2), {-1, -1}},
        {"past the right and bottom edges", a.size() / 2, a.bottomRight() - QPoint(50, 50)},
        {"above and left of the area", a.size() / 2, a.topLeft() - QPoint(80, 80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dialog = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(dialog.get());
        auto* ok = new QPushButton(QStringLiteral("确定"));
        layout->addStretch(1);
        layout->addWidget(ok);
        dialog->resize(c.size);
        if (c.pos != QPoint(-1, -1))
            dialog->move(c.pos);
        dialog->show();
        QApplication::processEvents();
        EXPECT_TRUE(a.contains(dialog->frameGeometry()))
            << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
            << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
        // The button at the bottom is within reach.
        EXPECT_TRUE(a.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
    }
}

TEST_F(ScreenFitTest, AWindowThatFitsKeepsItsSizeAndPlace)
{
    QDialog dialog;
    dialog.resize(area().size() / 3);
    const QPoint at = area().topLeft() + QPoint(40, 30);
    dialog.move(at);
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), area().size() / 3);
    EXPECT_EQ(dialog.pos(), at);
}

TEST_F(ScreenFitTest, AMinimumLargerThanTheAreaStaysButStartsAtTheAreaCorner)
{
    QDialog dialog;
    dialog.setMinimumSize(area().size() + QSize(100, 100));
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), dialog.minimumSize());
    EXPECT_EQ(dialog.pos(), area().topLeft());
}

TEST_F(ScreenFitTest, MenusAndMaximisedWindowsAreLeftAlone)
{
    QMenu menu;
    menu.addAction(QStringLiteral("一"));
    menu.popup(area().bottomRight() - QPoint(2, 2));
    QApplication::processEvents();
    // The menu places itself; it is not resized to the area by the fit.
    EXPECT_EQ(menu.size(), menu.sizeHint());
    menu.close();

    QDialog big;
    big.resize(area().size() + QSize(200, 200));
    fit_window_to_screen(&big); // hidden and unplaced: fitted at once
    EXPECT_LE(big.width(), area().width());
    QDialog maximised;
    maximised.resize(area().size() + QSize(200, 200));
    const QSize before = maximised.size();
    maximised.setWindowState(Qt::WindowMaximized);
    fit_window_to_screen(&maximised);
    EXPECT_EQ(maximised.size(), before);
}

// Before a window is mapped its window manager's frame is not known: the
// fit then counts a title bar and borders all round, and once the frame has
// come (the window manager moves the framed window) it fits the window to
// that frame. Either way the whole frame lies inside the area.
TEST_F(ScreenFitTest, AFrameKnownOnlyAfterMappingIsCountedWhole)
{
    // A style that guesses a title bar but no side borders.
    struct NoBorders : QProxyStyle {
        int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override
        {
            return m == PM_MdiSubWindowFrameWidth ? 0 : QProxyStyle::pixelMetric(m, o, w);
        }
    };
    for (const bool borders_guessed : {true, false}) {
        SCOPED_TRACE(borders_guessed ? "the style's guess" : "a guess without borders");
        NoBorders no_borders;
        QDialog dialog;
        if (!borders_guessed)
            dialog.setStyle(&no_borders);
        dialog.resize(area().size() + QSize(100, 100));
        fit_window_to_screen(&dialog);  // as on being shown, before any frame is known
        qApp->removeEventFilter(&fit_); // mapped as a window manager maps: frame known only now
        dialog.show();
        QApplication::processEvents();
        qApp->installEventFilter(&fit_);
        ASSERT_FALSE(dialog.frameGeometry() == dialog.geometry()) << "the platform draws no frame";
        if (!borders_guessed) {
            QMoveEvent framed(dialog.pos(), dialog.pos()); // the move the framing brings
            QApplication::sendEvent(&dialog, &framed);
        }
        EXPECT_TRUE(area().contains(dialog.frameGeometry()))
            << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " " << dialog.frameGeometry().width()
            << "x" << dialog.frameGeometry().height();
    }
}

TEST(ScreenFitInstall, ASecondInstallAddsNoSecondFilter)
{
    QCoreApplication* app = QCoreApplication::instance();
    const auto filters = [&] { return app->findChildren<ScreenFit*>(QString(), Qt::FindDirectChildrenOnly).size(); };
    const qsizetype before = filters();
    install_screen_fit(app);
    install_screen_fit(app);
    EXPECT_EQ(filters(), before + 1);
    // The test program's other windows are sized by their own tests.
    qDeleteAll(app->findChildren<ScreenFit*>(QString(), Qt::FindDirectChildrenOnly));
}

} // namespace

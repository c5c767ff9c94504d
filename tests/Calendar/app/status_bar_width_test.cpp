// The status bar at the window's smallest width: the clock line stays whole
// and a long holiday failure line is the one cut, its tooltip holding it.
#include "Calendar/app/brindle_calendar_app.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(StatusBarWidth, AtTheSmallestWidthTheClockStaysWholeAndALongHolidayLineIsCut)
{
    test::TempDataDir data;
    AppFeatures features = AppFeatures::null_features();
    features.grid.reset();
    features.holidays.reset();
    BrindleCalendarApp w(std::move(features));
    w.show();
    const WindowWidgets& ui = w.widgets();
    QLabel* clock = ui.status_label;
    QLabel* note = ui.holiday_note_label;
    clock->setText(QStringLiteral("当前时间: 23:58:58"));
    const QString failure =
        QStringLiteral("节假日更新失败：找不到服务器（域名无法解析），") + QString(40, QChar(0x6570));
    note->setText(failure);
    note->setToolTip(failure);
    note->show();
    for (const bool timetable : {false, true}) {
        SCOPED_TRACE(timetable ? "timetable mode" : "work mode");
        ui.schedule_settings_btn->setVisible(timetable);
        w.resize(1, w.height()); // as narrow as the window goes
        QApplication::processEvents();
        EXPECT_LE(w.width(), 1000);
        EXPECT_GE(clock->width(), QFontMetrics(clock->font()).horizontalAdvance(clock->text()));
        // The cut line ends before the countdown and keeps its whole text.
        EXPECT_LT(note->width(), note->sizeHint().width());
        EXPECT_LE(note->geometry().right(), ui.countdown_label->geometry().left());
        EXPECT_EQ(note->text(), failure);
        EXPECT_EQ(note->toolTip(), failure);
    }
}

} // namespace
} // namespace brindle

// The calendar face of the main window driven by events: month navigation,
// a press on a day opening the task dialog, the new task in the grid and the
// today panel (also after a restart), rows acting by record id, the window
// lock and the start-up holiday refresh.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/calendar_cell.h"
#include "Calendar/app/data_save_notice.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/app_festival_host.h"
#include "Calendar/app/holiday_refresh_state.h"
#include "Calendar/festivals/festival_dialogs.h"
#include "Calendar/festivals/holiday_settings_dialog.h"
#include "holiday_sources/holiday_settings_file.h"
#include "holiday_sources/online_holiday_sources.h"
#include "support_net/faulty_replies.h"
#include "support/holiday_services_at.h"
#include "support_net/test_http_server.h"
#include "Calendar/app/task_dialog.h"
#include "Calendar/app/window_lock_ops.h"
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/config.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/data_saves.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/task_manager.h"
#include "net_ssl/http/fetch_failure_causes.h"
#include "support/settled_saves.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QScreen>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace brindle {
namespace {

AppFeatures window_features()
{
    AppFeatures f = AppFeatures::null_features();
    f.grid.reset();
    f.holidays.reset();
    return f;
}

// The texts a cell paints now.
QStringList cell_texts(BrindleCalendarApp& w, int row, int col)
{
    return w.widgets().calendar_cells[row][col]->text().texts();
}

void run_due(BrindleCalendarApp& w)
{
    for (int i = 0; i < 5; ++i)
        w.defer_queue().fire();
}

struct RecordingLockOps : WindowLockOps {
    QStringList calls_;
    bool minimized_ = false;
    unsigned long long handle() override { return 42; }
    bool ensure_locked_form() override
    {
        calls_ << "form";
        return false;
    }
    bool detach_from_parent() override
    {
        calls_ << "parent";
        return false;
    }
    bool is_minimized() override { return minimized_; }
    void show_no_activate() override { calls_ << "show_no_activate"; }
    bool minimize() override
    {
        calls_ << "minimize";
        return true;
    }
    void enable_input() override { calls_ << "enable"; }
};

struct CalendarWindow : ::testing::Test {
    test::TempDataDir data_;
    void TearDown() override { set_dialog_answer_hook({}); }
};

TEST_F(CalendarWindow, NavigationKeepsSelectorsFieldsAndGridInStep)
{
    BrindleCalendarApp w(window_features());
    w.widgets().year_combo->setCurrentText("2026年");
    w.widgets().month_combo->setCurrentIndex(11);
    EXPECT_EQ(w.state().current_year, 2026);
    EXPECT_EQ(w.state().current_month, 12);
    EXPECT_EQ(cell_texts(w, 0, 0).mid(0, 2), QStringList({"30", "廿二"}));
    EXPECT_TRUE(cell_texts(w, 3, 3).contains("平安夜")); // 24 December

    QTest::mouseClick(w.widgets().month_right_btn, Qt::LeftButton); // wraps into January 2027
    EXPECT_EQ(w.widgets().year_combo->currentText(), "2027年");
    EXPECT_EQ(w.widgets().month_combo->currentText(), "1月");
    EXPECT_EQ(w.state().current_year, 2027);
    EXPECT_EQ(w.state().current_month, 1);
    QTest::mouseClick(w.widgets().month_left_btn, Qt::LeftButton);
    EXPECT_EQ(std::make_pair(w.state().current_year, w.state().current_month), std::make_pair(2026, 12));
    QTest::mouseClick(w.widgets().year_left_btn, Qt::LeftButton);
    EXPECT_EQ(std::make_pair(w.state().current_year, w.state().current_month), std::make_pair(2025, 12));

    // The ends of the year list: the year stays, the month wraps as written.
    w.widgets().year_combo->setCurrentText("1950年");
    w.widgets().month_combo->setCurrentIndex(0);
    QTest::mouseClick(w.widgets().year_left_btn, Qt::LeftButton);
    EXPECT_EQ(w.state().current_year, 1950);
    QTest::mouseClick(w.widgets().month_left_btn, Qt::LeftButton);
    EXPECT_EQ(std::make_pair(w.state().current_year, w.state().current_month), std::make_pair(1950, 12));
    w.widgets().year_combo->setCurrentText("2050年");
    QTest::mouseClick(w.widgets().month_right_btn, Qt::LeftButton);
    EXPECT_EQ(std::make_pair(w.state().current_year, w.state().current_month), std::make_pair(2050, 1));
    QTest::mouseClick(w.widgets().year_right_btn, Qt::LeftButton);
    EXPECT_EQ(w.state().current_year, 2050);

    QTest::mouseClick(w.widgets().today_btn, Qt::LeftButton);
    const QDate today = QDate::currentDate();
    EXPECT_EQ(std::make_pair(w.state().current_year, w.state().current_month),
              std::make_pair(today.year(), today.month()));
    EXPECT_EQ(w.widgets().year_combo->currentText(), QStringLiteral("%1年").arg(today.year()));
    EXPECT_EQ(w.widgets().month_combo->currentIndex(), today.month() - 1);
    EXPECT_TRUE(w.defer_queue().contains("marks_ym"));
}

// The open year list is a scrolling list a dozen rows high, not one screen
// high, with the shown year selected and marked in its middle, wherever
// navigation moved it.
TEST_F(CalendarWindow, TheYearListIsShortAndMarksTheShownYear)
{
    BrindleCalendarApp w(window_features());
    w.resize(1100, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QComboBox* years = w.widgets().year_combo;
    const auto marked_rows = [years] {
        QList<int> out;
        for (int i = 0; i < years->count(); ++i) {
            const QFont font = years->itemData(i, Qt::FontRole).value<QFont>();
            if (font.bold() && font.underline())
                out << i;
        }
        return out;
    };
    for (const QString& shown : {QStringLiteral("2026年"), QStringLiteral("1950年"), QStringLiteral("2050年")}) {
        SCOPED_TRACE(shown.toStdString());
        years->setCurrentText(shown);
        if (shown == QStringLiteral("2026年"))
            QTest::mouseClick(w.widgets().year_right_btn, Qt::LeftButton); // to 2027 by the arrow
        const int index = years->currentIndex();
        EXPECT_EQ(marked_rows(), QList<int>{index});

        years->showPopup();
        QAbstractItemView* list = years->view();
        QWidget* popup = list->window();
        ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000));
        const int row = list->sizeHintForRow(0);
        EXPECT_LE(popup->height(), 13 * row + 20) << "rows of " << row << " px";
        EXPECT_GE(popup->height(), 10 * row);
        EXPECT_LT(popup->height(), years->screen()->availableGeometry().height() / 2);
        EXPECT_EQ(list->currentIndex().row(), index);
        EXPECT_TRUE(list->selectionModel()->isSelected(list->currentIndex()));
        const QRect current = list->visualRect(list->currentIndex());
        EXPECT_TRUE(list->viewport()->rect().contains(current)) << "the shown year is in view";
        if (index >= 6 && index < years->count() - 6)
            EXPECT_LE(std::abs(current.center().y() - list->viewport()->rect().center().y()), row)
                << "in the middle of the list";
        years->hidePopup();
    }
}

TEST_F(CalendarWindow, FastWheelOnTheMonthSelectorDrawsOnlyTheLastMonth)
{
    BrindleCalendarApp w(window_features());
    w.widgets().year_combo->setCurrentText("2026年");
    w.widgets().month_combo->setCurrentIndex(0); // January 2026: drawn at once
    ASSERT_EQ(cell_texts(w, 0, 3).value(0), "1");
    // Three wheel notches down in one burst: February, March, April.
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(QPointF(5, 5), w.widgets().month_combo->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.widgets().month_combo, &wheel);
    }
    EXPECT_EQ(w.state().current_month, 4);
    EXPECT_EQ(w.widgets().month_combo->currentIndex(), 3);
    EXPECT_EQ(cell_texts(w, 0, 3).value(0), "1"); // still January's grid
    EXPECT_TRUE(w.defer_queue().contains("month_switch"));
    run_due(w);
    EXPECT_EQ(cell_texts(w, 0, 2).value(0), "1"); // 1 April 2026 is a Wednesday
    EXPECT_FALSE(w.defer_queue().contains("month_switch"));

    // Outside a burst a switch is drawn at once.
    w.widgets().month_combo->setCurrentIndex(4); // May 2026 begins on a Friday
    EXPECT_EQ(cell_texts(w, 0, 4).value(0), "1");
}

TEST_F(CalendarWindow, MonthSwitchLeavesTheSplitterAndTheTodayPanelAlone)
{
    {
        TaskManager tasks; // one month with a line far wider than a column
        tasks.add_task(QStringLiteral("一个很长很长很长很长很长很长很长很长很长的任务名称"), "2026-03-10");
    }
    BrindleCalendarApp w(window_features());
    w.resize(900, 600);
    w.show();
    w.widgets().year_combo->setCurrentText("2026年");
    w.widgets().month_combo->setCurrentIndex(1);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const QSize grid_minimum = w.widgets().calendar_grid->minimumSizeHint();
    const QList<int> sizes = w.widgets().splitter->sizes();
    const QSize panel = w.widgets().task_list->size();
    for (const int month : {2, 11, 0}) {
        w.widgets().month_combo->setCurrentIndex(month);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        SCOPED_TRACE(month + 1);
        if (month == 2) // 10 March 2026, a Tuesday in the third row
            EXPECT_TRUE(cell_texts(w, 2, 1).join(' ').contains(QStringLiteral("很长")));
        EXPECT_EQ(w.widgets().calendar_grid->minimumSizeHint(), grid_minimum);
        EXPECT_EQ(w.widgets().splitter->sizes(), sizes);
        EXPECT_EQ(w.widgets().task_list->size(), panel);
    }
}

// At the smallest window the program allows, and a little above it, a day
// cell's texts never run into one another at any size the style dialog
// offers for the day texts, normal or bold.
TEST_F(CalendarWindow, DayCellTextsNeverOverlapAtTheSmallestWindow)
{
    for (const char* weight : {"normal", "bold"})
        for (int size = 8; size <= 20; ++size) {
            SCOPED_TRACE(std::string(weight) + " " + std::to_string(size));
            {
                Config cfg;
                for (const char* role : {"current_month", "other_month"}) {
                    cfg.set(std::string(role) + "_font_size", size);
                    cfg.set(std::string(role) + "_font_weight", weight);
                }
            }
            BrindleCalendarApp w(window_features());
            w.show();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            for (const QSize extra : {QSize(0, 0), QSize(37, 23)}) {
                w.resize(w.minimumSize() + extra);
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
                for (int row = 0; row < 6; ++row)
                    for (int col = 0; col < 7; ++col) {
                        CalendarCell* cell = w.widgets().calendar_cells[row][col];
                        const QList<QRect> boxes = cell->text().boxes(cell->contents_rect());
                        ASSERT_GE(boxes.size(), 2) << "a day number and its lunar text";
                        for (qsizetype i = 0; i < boxes.size(); ++i)
                            for (qsizetype j = i + 1; j < boxes.size(); ++j)
                                EXPECT_FALSE(boxes[i].intersects(boxes[j]))
                                    << cell->text().texts().join(' ').toStdString() << " at " << w.width() << "x"
                                    << w.height();
                    }
            }
        }
}

// A day with a long custom festival and one with a 60-character task keep
// the seven columns equal and under the weekday names, at any window width;
// each long line is cut inside its own cell, with no mark added.
TEST_F(CalendarWindow, GridColumnsStayEqualWhateverACellHolds)
{
    {
        TaskManager tasks;
        tasks.add_task(QString(60, QChar(0x957f)), "2026-03-10"); // 长 × 60, a Tuesday
        CustomFestivalManager festivals;
        festivals.add_festival(QStringLiteral("结婚纪念日和家人聚餐"), "solar", 3, 12); // the same week's Thursday
    }
    BrindleCalendarApp w(window_features());
    w.show();
    w.widgets().year_combo->setCurrentText("2026年");
    w.widgets().month_combo->setCurrentIndex(2);
    for (const int width : {900, 1200, 1600}) {
        SCOPED_TRACE(width);
        w.resize(width, 800);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(cell_texts(w, 2, 1).contains(QStringLiteral("1.") + QString(8, QChar(0x957f))));
        ASSERT_TRUE(cell_texts(w, 2, 3).join(' ').contains(QStringLiteral("结婚纪念日和家人聚餐")));
        const QList<QLabel*> names = w.widgets().week_labels;
        ASSERT_EQ(names.size(), 7);
        for (int row = 0; row < 6; ++row)
            for (int col = 0; col < 7; ++col) {
                const QRect cell = w.widgets().calendar_cells[row][col]->geometry();
                const QRect name(names[col]->mapTo(w.widgets().calendar_grid->parentWidget(), QPoint(0, 0)),
                                 names[col]->size());
                const QRect in_view(
                    w.widgets().calendar_grid->mapTo(w.widgets().calendar_grid->parentWidget(), cell.topLeft()),
                    cell.size());
                // The layouts share the spare pixel of an uneven width out: a pixel apart at most.
                EXPECT_LE(std::abs(in_view.left() - name.left()), 1) << row << "," << col;
                EXPECT_LE(std::abs(in_view.width() - name.width()), 1) << row << "," << col;
                EXPECT_LE(std::abs(cell.width() - w.widgets().calendar_cells[0][0]->geometry().width()), 1)
                    << row << "," << col;
            }
        // The long lines are cut to their cells.
        for (const auto [row, col] : {std::pair{2, 1}, std::pair{2, 3}}) {
            CalendarCell* cell = w.widgets().calendar_cells[row][col];
            const QRect area = cell->contents_rect();
            const QStringList shown = cell->text().shown_texts(area);
            const QList<QRect> boxes = cell->text().boxes(area);
            for (qsizetype i = 0; i < shown.size(); ++i) {
                EXPECT_FALSE(shown[i].contains(QStringLiteral("…"))) << shown[i].toStdString();
                EXPECT_LE(QFontMetrics(cell->text().lines()[i].font).horizontalAdvance(shown[i]), boxes[i].width());
            }
        }
    }
}

TEST_F(CalendarWindow, HolidayMarksSitInTheTopRightCornerOfTheirCell)
{
    BrindleCalendarApp w(window_features());
    w.resize(1100, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.widgets().year_combo->setCurrentText("2025年");
    w.widgets().month_combo->setCurrentIndex(9); // October 2025 begins on a Wednesday
    CalendarCell* national = w.widgets().calendar_cells[0][2];
    CalendarCell* workday = w.widgets().calendar_cells[1][5]; // 11 October
    ASSERT_TRUE(national->has_mark());
    EXPECT_EQ(national->holiday_mark()->text(), "休");
    EXPECT_EQ(workday->holiday_mark()->text(), "班");
    EXPECT_FALSE(w.widgets().calendar_cells[2][3]->has_mark());
    // 5 px in from the cell's top and right edges, also once the window grows.
    const auto corner_of = [](CalendarCell* cell) { return cell->geometry().topRight() + QPoint(-5, 5); };
    EXPECT_EQ(national->holiday_mark()->geometry().topRight(), corner_of(national));
    const QRect before = national->geometry();
    w.resize(1400, 950);
    ASSERT_NE(national->geometry(), before);
    EXPECT_EQ(national->holiday_mark()->geometry().topRight(), corner_of(national));

    // Switching away and back keeps one mark per cell and a day without a
    // holiday shows none.
    w.widgets().month_combo->setCurrentIndex(10);
    w.widgets().month_combo->setCurrentIndex(9);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto mark_labels = [&w] {
        return w.widgets().calendar_grid->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    };
    const auto visible_marks = [&](CalendarCell* cell) {
        int n = 0;
        for (QLabel* l : mark_labels())
            n += !l->isHidden() && cell->geometry().contains(l->geometry());
        return n;
    };
    EXPECT_EQ(visible_marks(national), 1);
    EXPECT_TRUE(national->holiday_mark()->isVisible());
    EXPECT_EQ(workday->holiday_mark()->text(), "班");
    EXPECT_FALSE(w.widgets().calendar_cells[2][3]->has_mark());
    EXPECT_EQ(visible_marks(w.widgets().calendar_cells[2][3]), 0);

    // Month switches reuse the cells' mark labels rather than pile up new ones.
    const auto switch_back_and_forth = [&w] {
        for (int i = 0; i < 4; ++i)
            w.widgets().month_combo->setCurrentIndex(10 - i % 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    switch_back_and_forth();
    const qsizetype labels = mark_labels().size();
    switch_back_and_forth();
    EXPECT_EQ(mark_labels().size(), labels);
    EXPECT_EQ(visible_marks(national), 1);
}

TEST_F(CalendarWindow, PressOnADayOpensTheTaskDialogAndTheTaskAppearsEverywhere)
{
    const QDate today = QDate::currentDate();
    {
        BrindleCalendarApp w(window_features());
        int dialogs = 0;
        set_dialog_answer_hook([&](QDialog& d) {
            ++dialogs;
            auto* dlg = qobject_cast<TaskDialog*>(&d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "新增任务");
            EXPECT_EQ(dlg->widgets().once_date->date(), today);
            dlg->widgets().name_edit->setText("  买菜  ");
            dlg->accept();
        });
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The cell of today in the shown (current) month.
        int row = -1, col = -1;
        const QDate first = QDate(today.year(), today.month(), 1);
        const int index = int(first.addDays(-(first.dayOfWeek() - 1)).daysTo(today));
        row = index / 7;
        col = index % 7;
        const QPoint on_day = w.widgets().calendar_cells[row][col]->geometry().center();
        QTest::mousePress(w.widgets().calendar_grid, Qt::RightButton, {}, on_day);
        QTest::mousePress(w.widgets().calendar_grid, Qt::LeftButton, {}, on_day); // a second press: still one dialog
        EXPECT_EQ(dialogs, 0);                                                    // built one event-loop turn later
        EXPECT_TRUE(w.state().task_dlg_open);
        run_due(w);
        EXPECT_EQ(dialogs, 1);
        EXPECT_FALSE(w.state().task_dlg_open);

        ASSERT_EQ(w.state().task_manager->tasks().size(), 1u);
        EXPECT_EQ(w.state().task_manager->tasks()[0]["name"], "买菜");
        EXPECT_EQ(w.state().task_manager->tasks()[0]["date"], today.toString("yyyy-MM-dd").toStdString());
        EXPECT_TRUE(cell_texts(w, row, col).contains("1.买菜"));
        ASSERT_EQ(w.widgets().task_list->rowCount(), 1);
        EXPECT_TRUE(w.widgets().task_list->item(0, 0)->text().startsWith("✅"));
        EXPECT_TRUE(w.widgets().task_list->item(0, 0)->text().endsWith(" 买菜"));
    }
    BrindleCalendarApp again(window_features());
    ASSERT_EQ(again.widgets().task_list->rowCount(), 1);
    EXPECT_TRUE(again.widgets().task_list->item(0, 0)->text().endsWith(" 买菜"));
}

TEST_F(CalendarWindow, EmptyNameSavesNothingAndCancelWritesNothing)
{
    BrindleCalendarApp w(window_features());
    set_dialog_answer_hook([](QDialog& d) {
        if (auto* dlg = qobject_cast<TaskDialog*>(&d)) {
            dlg->widgets().name_edit->setText("   ");
            dlg->accept();
        } else {
            d.accept(); // the warning box
        }
    });
    w.add_task_dialog(QStringLiteral("2026-01-05"));
    run_due(w);
    set_dialog_answer_hook([](QDialog& d) { d.reject(); });
    int done = 0;
    w.add_task_dialog(std::nullopt, nullptr, [&] { ++done; });
    run_due(w);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(w.state().task_manager->tasks().empty());
}

// The disk refuses a new task's write (full, or the folder read-only) once
// the write is on its way: the dialog has closed and the task is shown; the
// user is told why when the write ends, tasks.json keeps what it held, and
// the next save that lands carries the task.
TEST_F(CalendarWindow, ATaskTheDiskRefusesIsShownAndToldWhenItsWriteEnds)
{
    const struct {
        AtomicWriteStep step;
        int error;
        const char* cause;
    } faults[] = {{AtomicWriteStep::write, ENOSPC, "磁盘空间不足"}, {AtomicWriteStep::rename, EROFS, "数据文件夹只读"}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.cause);
        test::settle_saves();
        QFile::remove(tasks_file());
        BrindleCalendarApp w(window_features());
        install_data_save_failure_notice(&w);
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QStringList boxes;
        bool accepted = false;
        set_dialog_answer_hook([&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                boxes << box->text();
                box->accept();
                return;
            }
            auto* dlg = qobject_cast<TaskDialog*>(&d);
            ASSERT_NE(dlg, nullptr);
            dlg->widgets().name_edit->setText("交房租");
            dlg->accept();
            accepted = dlg->result() == QDialog::Accepted;
        });
        _set_atomic_write_fault([&f](AtomicWriteStep step) { return step == f.step ? f.error : 0; });
        w.add_task_dialog(today);
        run_due(w);
        EXPECT_TRUE(accepted) << "the dialog never waits for the disk";
        EXPECT_EQ(w.widgets().task_list->rowCount(), 1);
        test::settle_saves();
        QCoreApplication::processEvents();
        _set_atomic_write_fault({});
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0],
                  QStringLiteral("保存失败：%1，tasks.json 未能写入。\n刚才的修改仍在本次运行中有效，"
                                 "下一次保存成功时会一并写入；若在此之前退出程序，这些修改将丢失。")
                      .arg(QString::fromUtf8(f.cause)));
        EXPECT_FALSE(QFileInfo::exists(tasks_file()));
        ASSERT_EQ(w.state().task_manager->tasks().size(), 1u);
        w.state().task_manager->add_task("次日", today);
        EXPECT_EQ(load_json(tasks_file()).size(), 2u);
        set_data_save_failure_listener({});
        set_dialog_answer_hook({});
    }
}

TEST_F(CalendarWindow, TodayRowsActOnTheRecordTheyShow)
{
    BrindleCalendarApp w(window_features());
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    w.state().task_manager->add_task("甲", today);
    w.state().task_manager->add_task("乙", today);
    w.refresh_tasks_and_reminders();
    ASSERT_EQ(w.widgets().task_list->rowCount(), 2);
    // The list changes behind the panel's back: "甲" goes, so by position
    // row 1 would now be nothing and row 0 would be "乙".
    w.state().task_manager->delete_task(1);
    w.widgets().task_list->setCurrentCell(1, 0);
    set_dialog_answer_hook([](QDialog& d) { static_cast<QMessageBox&>(d).button(QMessageBox::Yes)->click(); });
    w.delete_selected_task();
    EXPECT_TRUE(w.state().task_manager->tasks().empty()); // "乙" (the row shown) is gone

    w.state().task_manager->add_task("丙", today);
    w.refresh_tasks_and_reminders();
    w.widgets().task_list->setCurrentCell(0, 0);
    set_dialog_answer_hook([](QDialog& d) { static_cast<QMessageBox&>(d).button(QMessageBox::No)->click(); });
    w.delete_selected_task();
    EXPECT_EQ(w.state().task_manager->tasks().size(), 1u);
}

// A deletion the disk refuses: the row goes at once, the user is told why
// when the write ends, and tasks.json still holds the task.
TEST_F(CalendarWindow, ADeletionTheDiskRefusesSaysWhyAndTheFileKeepsTheTask)
{
    BrindleCalendarApp w(window_features());
    install_data_save_failure_notice(&w);
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    w.state().task_manager->add_task("甲", today);
    test::settle_saves();
    w.refresh_tasks_and_reminders();
    w.widgets().task_list->setCurrentCell(0, 0);
    QStringList warnings;
    set_dialog_answer_hook([&](QDialog& d) {
        auto& box = static_cast<QMessageBox&>(d);
        if (box.button(QMessageBox::Yes)) {
            box.button(QMessageBox::Yes)->click();
            return;
        }
        warnings << box.text();
        box.accept();
    });
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::create ? EROFS : 0; });
    w.delete_selected_task();
    EXPECT_EQ(w.widgets().task_list->rowCount(), 0);
    test::settle_saves();
    QCoreApplication::processEvents();
    _set_atomic_write_fault({});
    set_data_save_failure_listener({});
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("保存失败：数据文件夹只读，tasks.json 未能写入。")));
    EXPECT_EQ(load_json(tasks_file()).size(), 1u);
}

TEST_F(CalendarWindow, TaskRecordWithoutTypeIsLeftOutOfTheTodayPanelAndTheGrid)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    test::write_bytes(tasks_file(),
                      QStringLiteral(R"([{"id": 1, "name": "a", "date": "%1"},
        {"id": 2, "name": "b", "date": "%1", "task_type": "once"}])")
                          .arg(today)
                          .toUtf8());
    BrindleCalendarApp w(window_features());
    w.refresh_tasks_and_reminders();
    ASSERT_EQ(w.widgets().task_list->rowCount(), 1);
    EXPECT_TRUE(w.widgets().task_list->item(0, 0)->text().contains("b"));
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    const int index = int(first.addDays(-(first.dayOfWeek() - 1)).daysTo(QDate::currentDate()));
    EXPECT_TRUE(cell_texts(w, index / 7, index % 7).contains("1.b"));
}

TEST_F(CalendarWindow, LockHoldsTheWindowAndIsAppliedFromACleanTurn)
{
    BrindleCalendarApp w(window_features());
    auto ops = std::make_unique<RecordingLockOps>();
    RecordingLockOps* rec = ops.get();
    w.set_window_lock_ops(std::move(ops));
    w.setGeometry(100, 100, 1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.widgets().lock_btn->toolTip(), "锁定窗口位置 (Ctrl+L)");

    QTest::mouseClick(w.widgets().lock_btn, Qt::LeftButton);
    EXPECT_TRUE(w.config().get("window_locked").get<bool>());
    EXPECT_EQ(w.widgets().status_label->text(), "窗口已锁定 (Ctrl+L 解锁)");
    EXPECT_EQ(w.widgets().lock_btn->toolTip(), "解锁窗口位置");
    EXPECT_TRUE(rec->calls_.isEmpty()); // the native change waits for a clean turn
    run_due(w);
    EXPECT_EQ(rec->calls_, QStringList({"form", "parent"}));
    EXPECT_EQ(w.state().pinned_rect, w.frameGeometry());

    // A drag on the title bar no longer moves the window.
    const QPoint before = w.pos();
    const QPoint grip = w.widgets().title_bar->mapTo(&w, QPoint(w.widgets().title_bar->width() / 2, 20));
    QTest::mousePress(&w, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&w, grip + QPoint(80, 60));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, grip + QPoint(80, 60));
    EXPECT_EQ(w.pos(), before);
    EXPECT_FALSE(w.state().drag_pos.has_value());

    // Minimise while locked goes through the native minimise.
    w.widgets().min_btn->click();
    EXPECT_TRUE(rec->calls_.contains("minimize"));
    EXPECT_TRUE(w.state().user_minimized);
    EXPECT_GT(w.state().lock_minimize_at, 0.0);

    // Two quick toggles: one change, with the final value.
    rec->calls_.clear();
    w.widgets().lock_btn->click();
    w.widgets().lock_btn->click();
    run_due(w);
    EXPECT_EQ(rec->calls_, QStringList({"form", "parent"}));
    EXPECT_TRUE(w.config().get("window_locked").get<bool>());
}

TEST_F(CalendarWindow, LockChangeWaitsForAModalDialogAndSelfHealLeavesItOpen)
{
    BrindleCalendarApp w(window_features());
    auto ops = std::make_unique<RecordingLockOps>();
    RecordingLockOps* rec = ops.get();
    w.set_window_lock_ops(std::move(ops));
    auto* dialog = new QDialog(&w);
    dialog->setModal(true);
    dialog->show();
    ASSERT_EQ(QApplication::activeModalWidget(), dialog);

    w.widgets().lock_btn->click(); // locks; the pin waits in the queue
    // The pin finds the dialog and files itself again 60 ms on: passes made
    // after that on a slow machine would meet it again.
    for (int i = 0; i < 5 && w.state().pin_wait_modal == 0; ++i)
        w.defer_queue().fire();
    EXPECT_EQ(w.state().pin_wait_modal, 1);
    EXPECT_TRUE(rec->calls_.isEmpty());
    EXPECT_TRUE(w.defer_queue().contains("desk_pin"));

    // Up to the bound of waits; past it the pin applies although the dialog
    // is open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec->calls_.contains("form"); }, 30000));
    EXPECT_EQ(w.state().pin_wait_modal, 0);
    EXPECT_TRUE(dialog->isVisible());
    w.widgets().lock_btn->click(); // unlocks: the input self-heal follows the pin
    ASSERT_TRUE(QTest::qWaitFor([&] { return rec->calls_.contains("enable"); }, 30000));
    EXPECT_TRUE(dialog->isVisible());
    delete dialog;
}

TEST_F(CalendarWindow, StoredLockIsReappliedAtStartUp)
{
    {
        Config cfg;
        cfg.set("window_locked", true);
    }
    BrindleCalendarApp w(window_features());
    auto ops = std::make_unique<RecordingLockOps>();
    RecordingLockOps* rec = ops.get();
    w.set_window_lock_ops(std::move(ops));
    EXPECT_EQ(w.widgets().lock_btn->toolTip(), "解锁窗口位置");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.widgets().status_label->text() == "窗口已锁定 (Ctrl+L 解锁)"; }, 10000))
        << w.widgets().status_label->text().toStdString();
    run_due(w);
    EXPECT_EQ(rec->calls_, QStringList({"form", "parent"}));
}

class OneMarkSources : public HolidaySources {
public:
    explicit OneMarkSources(QString date) : date_(std::move(date)) { }
    void set_data_dir(const QString&) override { }
    HolidaySettings load_settings() override { return {}; }
    HolidayYearFetch fetch_year(int year, const QString&, const HttpGet&) override
    {
        HolidayYearFetch f;
        if (date_.startsWith(QString::number(year)))
            f.marks[date_.toStdString()] = "休";
        f.source = "test";
        return f;
    }
    QString source_label(const QString& key) override { return key; }
    HolidaySettings mark_updated(const HolidaySettings& cfg, const QString&, bool, const QString&,
                                 const std::optional<QDateTime>&) override
    {
        return cfg;
    }
    void save_settings(const HolidaySettings&) override { }

private:
    QString date_;
};

TEST_F(CalendarWindow, BackgroundHolidayRefreshRedrawsTheGridOnce)
{
    BrindleCalendarApp w(window_features());
    const QDate today = QDate::currentDate();
    const QDate marked(today.year(), today.month(), 9);
    w.set_holiday_manager(std::make_unique<HolidayManager>(
        HolidayManager::RefreshCallback{}, std::make_shared<OneMarkSources>(marked.toString("yyyy-MM-dd")),
        [](const QString&, double, MonotonicDeadline, int, const QString&) -> QString { return {}; }));
    const QDate first(today.year(), today.month(), 1);
    const int index = int(first.addDays(-(first.dayOfWeek() - 1)).daysTo(marked));
    CalendarCell* cell = w.widgets().calendar_cells[index / 7][index % 7];
    const bool marked_before = cell->has_mark();

    w.features().holidays->start_online_refresh();
    w.features().holidays->start_online_refresh(); // one run at a time
    EXPECT_EQ(w.state().holiday_run_no, 1);
    // Waits on the outcome, not on a time.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w.state().holiday_refresh && w.state().holiday_refresh->done_ && cell->has_mark(); }, 60000));
    if (!marked_before)
        EXPECT_EQ(cell->holiday_mark()->text(), "休");
}

// Sources whose fetch cannot be interrupted: it returns only when released.
class HeldSources : public OneMarkSources {
public:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
    };
    explicit HeldSources(std::shared_ptr<Gate> gate) : OneMarkSources(QString()), gate_(std::move(gate)) { }
    HolidayYearFetch fetch_year(int, const QString&, const HttpGet&) override
    {
        std::unique_lock<std::mutex> lock(gate_->mutex);
        gate_->entered = true;
        gate_->changed.notify_all();
        gate_->changed.wait(lock, [this] { return gate_->released; });
        return {};
    }

private:
    std::shared_ptr<Gate> gate_;
};

// Sources that answer only when the test lets them, however late that is:
// with a day off on `date`, or with nothing and a noted cause.
class LateSources : public OneMarkSources {
public:
    LateSources(std::shared_ptr<HeldSources::Gate> gate, QString date, QString cause)
        : OneMarkSources(date), gate_(std::move(gate)), cause_(std::move(cause))
    {
    }
    HolidayYearFetch fetch_year(int year, const QString& source, const HttpGet& get) override
    {
        {
            std::unique_lock<std::mutex> lock(gate_->mutex);
            gate_->entered = true;
            gate_->changed.notify_all();
            gate_->changed.wait(lock, [this] { return gate_->released; });
        }
        if (!cause_.isEmpty())
            FetchFailureCauses::note_failure(QStringLiteral("节假日"), QStringLiteral("test"), cause_);
        return OneMarkSources::fetch_year(year, source, get);
    }

private:
    std::shared_ptr<HeldSources::Gate> gate_;
    QString cause_;
};

// A refresh whose sources answer minutes after the start (a hung server
// that finally gives up, or one that answers late): nothing in the window
// counts down while it runs, and whenever it ends, its result is read: the
// grid shows the new mark, or the status area says why it failed.
TEST_F(CalendarWindow, AHolidayRefreshEndingLateStillShowsItsResult)
{
    const QDate today = QDate::currentDate();
    const QDate marked(today.year(), today.month(), 11);
    const QDate first(today.year(), today.month(), 1);
    const int index = int(first.addDays(-(first.dayOfWeek() - 1)).daysTo(marked));
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "succeeded");
        auto gate = std::make_shared<HeldSources::Gate>();
        BrindleCalendarApp w(window_features());
        w.set_holiday_manager(std::make_shared<HolidayManager>(
            HolidayManager::RefreshCallback{},
            std::make_shared<LateSources>(gate, fails ? QString() : marked.toString("yyyy-MM-dd"),
                                          fails ? QStringLiteral("连接超时（12 秒无响应）") : QString()),
            [](const QString&, double, MonotonicDeadline, int, const QString&) -> QString { return {}; }));
        CalendarCell* cell = w.widgets().calendar_cells[index / 7][index % 7];
        const bool marked_before = cell->has_mark();
        w.features().holidays->start_online_refresh();
        {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->changed.wait(lock, [&] { return gate->entered; });
        }
        // Nothing stands in the window's queue that could run out meanwhile.
        for (int turn = 0; turn < 20; ++turn) {
            w.defer_queue().fire();
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(w.defer_queue().pending_keys().filter(QStringLiteral("holiday")).isEmpty())
            << w.defer_queue().pending_keys().join(", ").toStdString();
        {
            std::lock_guard<std::mutex> lock(gate->mutex);
            gate->released = true;
            gate->changed.notify_all();
        }
        QLabel* note = w.widgets().holiday_note_label;
        if (fails) {
            const QString expected = QStringLiteral("节假日更新失败：连接超时（12 秒无响应）");
            EXPECT_TRUE(QTest::qWaitFor([&] { return note->text() == expected; }, 60000)) << note->text().toStdString();
            EXPECT_FALSE(note->isHidden());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return cell->has_mark(); }, 60000));
            if (!marked_before)
                EXPECT_EQ(cell->holiday_mark()->text(), "休");
            EXPECT_TRUE(note->isHidden());
        }
    }
}

TEST_F(CalendarWindow, CloseDoesNotWaitOutAHolidayRefreshThatCannotBeInterrupted)
{
    auto gate = std::make_shared<HeldSources::Gate>();
    auto w = std::make_unique<BrindleCalendarApp>(window_features());
    w->set_holiday_manager(std::make_shared<HolidayManager>(
        HolidayManager::RefreshCallback{}, std::make_shared<HeldSources>(gate),
        [](const QString&, double, MonotonicDeadline, int, const QString&) -> QString { return {}; }));
    w->features().holidays->start_online_refresh();
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->entered; });
    }
    const std::shared_ptr<HolidayRefreshState> run = w->state().holiday_refresh;
    ASSERT_TRUE(run);

    w->close();
    EXPECT_FALSE(run->done_); // the close went on without it
    w.reset();                // and the window is gone while the worker still runs
    {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->released = true;
        gate->changed.notify_all();
    }
    // The worker ends on what it holds itself; its outcome reaches no one.
    for (int i = 0; i < 600 && !run->done_; ++i)
        QTest::qWait(20);
    EXPECT_TRUE(run->done_);
}

// An automatic update due under the offline source asks nothing and fails
// nothing: the status area stays clear, and the settings record this run's
// source and result.
TEST_F(CalendarWindow, AStartUpRefreshUnderTheOfflineSourceReportsNoFailure)
{
    ASSERT_TRUE(holiday_sources::update_settings([](holiday_sources::SettingsRecord& r) {
        r["source"] = "local";
        r["last_source"] = "上一次的数据源";
    }));
    int requests = 0;
    BrindleCalendarApp w(window_features());
    w.set_holiday_manager(std::make_shared<HolidayManager>(
        HolidayManager::RefreshCallback{}, std::make_shared<OnlineHolidaySources>(),
        [&requests](const QString&, double, MonotonicDeadline, int, const QString&) -> QString {
            ++requests;
            throw std::runtime_error("no network here");
        }));
    w.features().holidays->start_online_refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.state().holiday_refresh && w.state().holiday_refresh->done_; }, 30000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.state().holiday_refresh->failure_.isEmpty()) << w.state().holiday_refresh->failure_.toStdString();
    EXPECT_TRUE(w.widgets().holiday_note_label->isHidden()) << w.widgets().holiday_note_label->text().toStdString();
    EXPECT_EQ(requests, 0);
    const holiday_sources::SettingsRecord stored = holiday_sources::load_settings();
    EXPECT_EQ(stored.value("last_source", Json()), "仅本地缓存 / 内置数据（不联网）");
    EXPECT_EQ(stored.value("last_result", Json()), "所选数据源不联网，未获取新数据");
}

// A start-up refresh that reaches no source leaves its cause in the status
// area; every holiday service here answers with the same fault.
TEST_F(CalendarWindow, FailedHolidayRefreshSaysWhyInTheStatusArea)
{
    testnet::TestHttpServer server;
    const QString base = QString::fromStdString(server.url(""));
    for (const char* name : {"status", "endless", "cut", "garbage"}) {
        SCOPED_TRACE(name);
        const testnet::ServerFault& fault = *testnet::server_fault(name);
        server.set_handler([&fault](const testnet::TestRequest&) { return fault.reply; });
        BrindleCalendarApp w(window_features());
        w.set_holiday_manager(test::holiday_manager_at(base));
        w.features().holidays->start_online_refresh();
        const QString expected = QStringLiteral("节假日更新失败：") + QString::fromStdString(fault.cause);
        QLabel* note = w.widgets().holiday_note_label;
        EXPECT_TRUE(QTest::qWaitFor([&] { return note->text() == expected; }, 30000)) << note->text().toStdString();
        EXPECT_FALSE(note->isHidden());
        EXPECT_EQ(note->toolTip(), expected + "，已保留本地缓存与内置数据");
    }
}

// The holiday line tells the latest run, whoever started it: a start-up
// refresh that reached no source, then a good update started by hand in the
// holiday dialog, which clears it.
TEST_F(CalendarWindow, TheHolidayLineTellsTheLatestRunWhoeverStartedIt)
{
    testnet::TestHttpServer server;
    const testnet::ServerFault& fault = *testnet::server_fault("status");
    server.set_handler([&fault](const testnet::TestRequest&) { return fault.reply; });
    BrindleCalendarApp w(window_features());
    w.set_holiday_manager(test::holiday_manager_at(QString::fromStdString(server.url(""))));
    QLabel* note = w.widgets().holiday_note_label;
    w.features().holidays->start_online_refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !note->isHidden(); }, 30000));
    EXPECT_EQ(note->text(), QStringLiteral("节假日更新失败：") + QString::fromStdString(fault.cause));

    server.set_handler([](const testnet::TestRequest& r) {
        return r.target.rfind("/api/holiday/year/", 0) == 0
            ? testnet::TestReply::text(R"({"holiday": {"12-31": {"holiday": true}}})")
            : testnet::TestReply::text("no", 404, "Not Found");
    });
    QString progress;
    set_dialog_answer_hook([&](QDialog& d) {
        auto* settings = dynamic_cast<HolidaySettingsDialog*>(&d);
        if (settings) {
            settings->widgets().manual_btn->click();
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return settings->widgets().progress->text().startsWith("更新"); }, 30000));
            progress = settings->widgets().progress->text();
        }
        d.accept();
    });
    w.festival_host().dialogs().open_holiday_settings(nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            w.defer_queue().fire();
            return !progress.isEmpty();
        },
        30000));
    EXPECT_TRUE(progress.startsWith("更新完成")) << progress.toStdString();
    QCoreApplication::processEvents();
    EXPECT_TRUE(note->isHidden()) << note->text().toStdString();
}

} // namespace
} // namespace brindle

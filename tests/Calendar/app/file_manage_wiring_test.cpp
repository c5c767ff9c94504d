// The window builds the file-management page as tools page 0 and reaches
// it through its port.
#include "Calendar/app/app_event_filter.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/tip_window.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/winshell/shell_open.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/ui/file_manage_page.h"
#include "file_extract/ui/fm_table_view.h"
#include "support/temp_data_dir.h"
#include "window_clicks.h"

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace brindle {
namespace {

TEST(FileManageWiring, ToolsPageZeroIsTheFileManagementPage)
{
    test::TempDataDir data;
    auto window = std::make_unique<BrindleCalendarApp>(make_app_features());
    // Nothing of the page before the tools view is first entered.
    EXPECT_EQ(test::built_tool_page(*window, 0), nullptr);
    window->features().file_management->fm_schedule_columns();
    EXPECT_FALSE(window->defer_queue().pending_keys().contains(QStringLiteral("fm_cols_c")));
    window->widgets().tools_toggle_btn->click();
    // The bar shows first; the page follows on a later turn, in its slot.
    EXPECT_EQ(test::built_tool_page(*window, 0), nullptr);
    EXPECT_EQ(window->widgets().tools_stack->currentIndex(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return test::built_tool_page(*window, 0) != nullptr; }));
    auto* page = qobject_cast<FileManagePage*>(test::built_tool_page(*window, 0));
    ASSERT_TRUE(page);
    EXPECT_EQ(window->widgets().tools_stack->widget(0), page);
    EXPECT_EQ(window->widgets().tools_stack->currentWidget(), page);
    EXPECT_EQ(page->widgets().fm_model->rowCount(), 20);
    EXPECT_EQ(page->widgets().fm_status->text(), QStringLiteral("就绪"));
    // Built after the window's styling, it still gets the tools styles.
    EXPECT_TRUE(page->widgets().fm_status->styleSheet().contains(QStringLiteral("background-color: transparent")))
        << page->widgets().fm_status->styleSheet().toStdString();
    window->features().file_management->fm_schedule_columns();
    EXPECT_TRUE(window->defer_queue().pending_keys().contains(QStringLiteral("fm_cols_c")));
    window->close();
}

// A tab chosen before the first page is built gets its own page; the first
// page is built when its own tab is chosen, and every choice shows its page.
TEST(FileManageWiring, ATabChosenBeforeTheFirstPageIsBuiltShowsItsOwnPage)
{
    test::TempDataDir data;
    auto window = std::make_unique<BrindleCalendarApp>(make_app_features());
    window->widgets().tools_toggle_btn->click();
    test::click_tool_tab(*window, 5);
    QWidget* calculator = test::built_tool_page(*window, 5);
    ASSERT_TRUE(calculator);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window->defer_queue().pending_keys().contains(QStringLiteral("tool_page:0")); }));
    EXPECT_EQ(test::built_tool_page(*window, 0), nullptr);
    EXPECT_EQ(window->widgets().tools_stack->currentWidget(), calculator);
    test::click_tool_tab(*window, 0);
    auto* page = qobject_cast<FileManagePage*>(test::built_tool_page(*window, 0));
    ASSERT_TRUE(page);
    EXPECT_EQ(window->widgets().tools_stack->currentWidget(), page);
    window->close();
}

// The window filters the whole application, as at start-up: a resize of the
// real grid refits its columns through the filter's grid route, and the
// page's tooltips open the window's tip window.
TEST(FileManageWiring, TheApplicationFilterServesTheRealGrid)
{
    test::TempDataDir data;
    auto window = std::make_unique<BrindleCalendarApp>(make_app_features());
    qApp->installEventFilter(window.get());
    window->resize(1400, 900);
    window->show();
    window->widgets().tools_toggle_btn->click();
    test::click_tool_tab(*window, 0);
    QApplication::processEvents();
    auto* page = qobject_cast<FileManagePage*>(test::built_tool_page(*window, 0));
    ASSERT_TRUE(page);
    AppEventFilter* filter = window->app_events();
    ASSERT_TRUE(filter->routes().fm_grid);
    EXPECT_EQ(filter->routes().fm_grid(), page->widgets().fm_grid);
    ASSERT_TRUE(page->widgets().fm_grid->isVisible());

    QHeaderView* header = page->widgets().fm_grid->horizontalHeader();
    const int n = page->widgets().fm_grid->columnCount();
    for (int c = 0; c < 2; ++c)
        header->resizeSection(c, 33);
    QResizeEvent resize(page->widgets().fm_grid->size(), page->widgets().fm_grid->size());
    QApplication::sendEvent(page->widgets().fm_grid, &resize);
    FmColumnLayout layout = page->column_layout();
    const std::vector<int> want = layout.widths_for(header->width(), n);
    ASSERT_EQ(want.size(), size_t(n));
    for (int c = 0; c < n; ++c)
        EXPECT_EQ(header->sectionSize(c), want[size_t(c)]) << c;
    EXPECT_NE(header->sectionSize(0), 33);

    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), page->widgets().fm_cancel_btn->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(page->widgets().fm_cancel_btn, &help);
    ASSERT_TRUE(filter->tip());
    EXPECT_TRUE(filter->tip()->isVisible());
    EXPECT_EQ(filter->tip()->text(), page->widgets().fm_cancel_btn->toolTip());

    qApp->removeEventFilter(window.get());
    window->close();
}

// Shows the file-management page of `window` with `file` in row 0 and
// clicks the word "查看" of that row.
void click_view_link_of(BrindleCalendarApp& window, const QString& file)
{
    window.resize(1400, 900);
    window.show();
    window.widgets().tools_toggle_btn->click();
    test::click_tool_tab(window, 0);
    auto* page = qobject_cast<FileManagePage*>(test::built_tool_page(window, 0));
    ASSERT_TRUE(page);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    page->widgets().fm_model->set_cell(0, 0, file);
    const QRect cell = page->widgets().fm_grid->visualRect(page->widgets().fm_model->index(0, FMTableModel::LINK_COL));
    QCursor::setPos(page->widgets().fm_grid->viewport()->mapToGlobal(cell.center()));
    page->_fm_cell_clicked(0, FMTableModel::LINK_COL);
}

// "查看" hands the row's path to the shared open service, which opens it
// on a thread of its own and traces it in open_debug.log.
TEST(FileManageWiring, TheLinkOpensThroughTheSharedOpenService)
{
    test::TempDataDir data;
    const QString file = data.file("说明_甲.txt");
    test::write_bytes(file, "x");
    std::mutex mutex;
    QString opened;
    std::thread::id opened_on;
    ShellOpenSteps steps;
    steps.desktop_services = [&](const QString& path) {
        const std::lock_guard<std::mutex> lock(mutex);
        opened = path;
        opened_on = std::this_thread::get_id();
        return true;
    };
    steps.log_path = data.file("open_debug.log");
    steps.has_launcher = [](const QString&) { return true; };
    set_shell_open_steps(steps);

    auto window = std::make_unique<BrindleCalendarApp>(make_app_features());
    click_view_link_of(*window, file);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::lock_guard<std::mutex> lock(mutex);
            return !opened.isEmpty();
        },
        5000));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(opened, file);
        EXPECT_NE(opened_on, std::this_thread::get_id());
    }
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return test::read_bytes(data.file("open_debug.log")).contains(file.toUtf8()); }, 5000));
    set_shell_open_steps({});
    window->close();
}

// "查看" on a file no program can open says so, as the search page does.
TEST(FileManageWiring, TheLinkSaysWhyNothingCouldOpenTheFile)
{
    test::TempDataDir data;
    const QString file = data.file("报表.xyz");
    test::write_bytes(file, "x");
    ShellOpenSteps steps;
    steps.desktop_services = [](const QString&) { return true; }; // never reached
    steps.log_path = data.file("open_debug.log");
    steps.has_launcher = [](const QString&) { return false; };
    set_shell_open_steps(steps);
    QStringList boxes;
    set_dialog_answer_hook([&](QDialog& d) {
        auto& box = static_cast<QMessageBox&>(d);
        boxes << box.windowTitle() + QStringLiteral("|") + box.text();
        d.accept();
    });

    auto window = std::make_unique<BrindleCalendarApp>(make_app_features());
    click_view_link_of(*window, file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 5000));
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("打开文件|无法打开「报表.xyz」：没有可以打开此类文件")))
        << boxes[0].toStdString();
    set_dialog_answer_hook({});
    set_shell_open_steps({});
    window->close();
}

} // namespace
} // namespace brindle

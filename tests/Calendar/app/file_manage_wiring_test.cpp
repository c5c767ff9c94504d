// The window builds the file-management page as tools page 0 and reaches
// it through its port.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "file_extract/file_manage_page.h"
#include "file_extract/fm_table_model.h"
#include "support/temp_data_dir.h"

#include <QLabel>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(FileManageWiring, ToolsPageZeroIsTheFileManagementPage)
{
    test::TempDataDir data;
    auto window = std::make_unique<BrindleCalendarApp>(make_app_features());
    // Nothing of the page before the tools view is first entered.
    EXPECT_EQ(window->file_manage_page, nullptr);
    window->features().file_management->fm_schedule_columns();
    EXPECT_FALSE(window->defer_queue().pending_keys().contains(QStringLiteral("fm_cols_c")));
    window->toggle_tools_view();
    auto* page = qobject_cast<FileManagePage*>(window->file_manage_page);
    ASSERT_TRUE(page);
    EXPECT_EQ(window->tools_stack->widget(0), page);
    EXPECT_EQ(page->fm_model->rowCount(), 20);
    EXPECT_EQ(page->fm_status->text(), QStringLiteral("就绪"));
    // Built after the window's styling, it still gets the tools styles.
    EXPECT_TRUE(page->fm_status->styleSheet().contains(QStringLiteral("background-color: transparent")))
        << page->fm_status->styleSheet().toStdString();
    window->features().file_management->fm_schedule_columns();
    EXPECT_TRUE(window->defer_queue().pending_keys().contains(QStringLiteral("fm_cols_c")));
    window->close();
}

} // namespace
} // namespace brindle

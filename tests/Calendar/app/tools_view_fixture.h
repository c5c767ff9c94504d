#pragma once
// A main window with null features, counting stand-ins for the file-search
// and market pages' hooks, and the fake working-set layer.
#include "Calendar/app/brindle_calendar_app.h"
#include "support/fake_working_set.h"
#include "support/temp_data_dir.h"

#include <QString>
#include <memory>

namespace brindle::test {

struct PageHookCounts {
    int fs_park = 0;
    int fs_resume = 0;
    int market_park = 0;
    int market_resume = 0;
    int market_on_show = 0;
    int start_search = 0;
    bool search_throws = false;
    bool page_built = true;
};

struct ToolsWindow {
    // `config_json`: the content of config.json before the window is built.
    explicit ToolsWindow(const QByteArray& config_json = QByteArray());
    ~ToolsWindow();

    TempDataDir data_;
    std::shared_ptr<PageHookCounts> counts_ = std::make_shared<PageHookCounts>();
    std::unique_ptr<BrindleCalendarApp> w_;
    FakeWorkingSet* layer_ = nullptr; // held by the window
};

} // namespace brindle::test

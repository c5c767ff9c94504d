// The window's file-search page (tools page 1) and its port.
#include "Calendar/app/app_file_search_port.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/filesearch/file_search_feature.h"

namespace brindle {

QWidget* BrindleCalendarApp::_create_file_search_page()
{
    FileSearchHost host;
    host.defer = [this](double ms, std::function<void()> fn, const QString& key) { _defer(ms, std::move(fn), key); };
    host.page_shown = [this] { return _tool_page_active(QStringLiteral("fs")); };
    host.mem_release_self = [this] { _mem_release_self(); };
    host.search_initialized = [this] { return file_search_initialized_; };
    host.window_shown = [this] { return isVisible() && !isMinimized(); };
    host.dialog_parent = [this]() -> QWidget* { return this; };
    host.window_config = window_config_.get();
    host.settings_file = file_search_settings_file();
    auto feature = std::make_unique<FileSearchFeature>(std::move(host));
    QWidget* page = feature->_create_file_search_page();
    features_.file_search = std::make_unique<AppFileSearchPort>(std::move(feature));
    return page;
}

} // namespace brindle

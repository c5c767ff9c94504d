// The window's file-management page (tools page 0) and its port.
#include "Calendar/app/app_event_filter.h"
#include "Calendar/app/app_file_management_port.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/dpi_scale.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/core/window_config.h"
#include "Calendar/winshell/shell_open.h"
#include "file_extract/fm_run_actions.h"
#include "file_extract/ui/fm_table_view.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace brindle {

void AppFileManagementPort::cancel_and_wait_worker(int wait_ms)
{
    if (page_)
        page_->run_actions().cancel_and_wait_worker(wait_ms);
}

void AppFileManagementPort::fm_schedule_columns()
{
    if (page_)
        page_->_fm_schedule_columns();
}

ToolPageParts BrindleCalendarApp::_create_management_page_parts(const QString& title)
{
    ToolPageParts parts;
    if (title == QStringLiteral("股票行情")) {
        parts.page.reset(_create_market_page());
        return parts;
    }
    if (title != QStringLiteral("文件提取")) {
        auto* page = new QWidget;
        set_widget_style_sheet(page, QStringLiteral("background-color: transparent"));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(20, 20, 20, 20);
        auto* label = new QLabel(QStringLiteral("「%1」功能暂未开放。").arg(title));
        set_widget_style_sheet(label, QStringLiteral("color: #888888; font-size: %1px;").arg(_spx(13)));
        layout->addStretch();
        layout->addWidget(label, 0, Qt::AlignCenter);
        layout->addStretch();
        parts.page.reset(page);
        return parts;
    }
    FileManagePageHost host;
    host.settings_file = file_manage_settings_file();
    host.load_column_widths = [this] { return window_config_->get_file_management_column_widths(); };
    host.save_column_widths = [this](const Json& widths) { window_config_->set_file_management_column_widths(widths); };
    host.defer = [this](int ms, std::function<void()> fn, const QString& key) { _defer(ms, std::move(fn), key); };
    // The shared open service: its own thread, the fallback chain,
    // open_debug.log; an item nothing could open is reported as on the
    // search page.
    host.shell_open = [this](const QString& path) {
        _safe_shell_open(path, [window = QPointer<BrindleCalendarApp>(this)](const QString& why) {
            if (window)
                ZhMessageBox::warning(window, QStringLiteral("打开文件"), why);
        });
    };
    host.timer_parent = this;
    auto* page = new FileManagePage(std::move(host), nullptr, FmPageBuild::fields_first);
    parts.page.reset(page);
    // The port and the routes reach the grid: they come with it.
    parts.rest.push_back([this, page] {
        page->build_rest();
        features_.file_management = std::make_unique<AppFileManagementPort>(page);
        if (app_events_) {
            // The application-wide filter sees the grid's resizes and hands them to the page.
            const QPointer<FileManagePage> routed(page);
            app_events_->set_routes({
                .fm_grid = [routed]() -> QObject* { return routed ? routed->widgets().fm_grid : nullptr; },
                .fm_grid_resized =
                    [routed] {
                        if (routed)
                            routed->_fm_grid_resized();
                    },
            });
        }
    });
    return parts;
}

} // namespace brindle

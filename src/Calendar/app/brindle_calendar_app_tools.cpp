// Tool tabs: selecting a page with its on-show work, the user's tool names
// and visibility, the two openers, and the calculator page.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/tool_page_slot.h"
#include "caculator/calculator_widget.h"
#include "uiset/tool_customize.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <stdexcept>

namespace brindle {

namespace app_tools_detail {

Json stored_object(const Config& config, const char* key)
{
    Json v = config.get(key, Json::object());
    return v.is_object() ? v : Json::object();
}

// The custom name under `key`, trimmed; "" when missing or null. A value of
// another type is a broken setting and stops the customisation.
QString custom_name_under(const Json& names, const QString& key)
{
    const auto it = names.find(key.toStdString());
    if (it == names.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw std::runtime_error("tool_custom_name holds a value that is not text");
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

bool tool_enabled_in(const Json& enabled, const QString& key)
{
    const auto it = enabled.find(key.toStdString());
    return it == enabled.end() || json_truthy(*it);
}

} // namespace app_tools_detail

using namespace app_tools_detail;

void BrindleCalendarApp::_on_tools_tab_selected(int index)
{
    _ensure_tools_bar();
    tools_cur_page_ = index;
    // A page not built yet is made over the next turns, its stand-in shown
    // meanwhile; its on-show work follows once it is in place. One set
    // aside by a restyle comes back first, polished before it paints.
    put_tool_page_back(index);
    ui_.tools_stack->setCurrentIndex(index);
    if (ui_.tools_tab_group)
        if (QAbstractButton* b = ui_.tools_tab_group->button(index))
            b->setChecked(true);
    if (_tool_page_built(index))
        _tool_page_shown(index);
    else
        _build_tool_page_in_turns(index);
    _tool_park_update();
}

void BrindleCalendarApp::_tool_page_shown(int index)
{
    switch (index) {
    case kFileManageSlot:
        features_.file_management->fm_schedule_columns();
        break;
    case kFileSearchSlot:
        // Starting the search creates threads: never inside the click.
        _defer(
            0, [this] { _ensure_file_search_initialized(); }, QStringLiteral("fs_init"));
        _defer(
            0, [this] { features_.file_search->restore_file_search_layout(); }, QStringLiteral("fs_layout"));
        break;
    case kMarketSlot:
        features_.market->market_on_show();
        break;
    case kBacktestSlot:
        features_.backtest->bt_on_show();
        break;
    case kMemoryReleaseSlot:
        _mem_release_on_show();
        break;
    case kCalculatorSlot:
        _calc_on_show();
        break;
    default:
        break;
    }
}

void BrindleCalendarApp::_ensure_file_search_initialized()
{
    if (!features_.file_search->page_built() || file_search_initialized_)
        return;
    try {
        features_.file_search->start_file_search();
        file_search_initialized_ = true;
    } catch (...) {
        _log_exc(QStringLiteral("_ensure_file_search_initialized"));
    }
}

void BrindleCalendarApp::_apply_tool_customization()
{
    try {
        const Json enabled = stored_object(*config_, "tool_enabled");
        const Json names = stored_object(*config_, "tool_custom_name");
        // Before the tools area is first shown only the title is customised;
        // the tabs are when they are made.
        const bool tabs_built = !ui_.tools_tab_btns.isEmpty() && ui_.tools_stack;
        QMap<int, QPushButton*> by_page;
        for (qsizetype i = 0; i < ui_.tools_tab_btns.size(); ++i) {
            QPushButton* b = ui_.tools_tab_btns[i];
            const int id = ui_.tools_tab_group ? ui_.tools_tab_group->id(b) : int(i);
            if (id >= 0)
                by_page.insert(id, b);
        }
        const ToolCustomizeRow* current = nullptr;
        for (const ToolCustomizeRow& row : tool_customize()) {
            QString custom = custom_name_under(names, row.bname);
            for (const QString& older : _legacy_tool_keys(row.bname)) {
                if (!custom.isEmpty())
                    break;
                custom = custom_name_under(names, older);
            }
            const QString shown = custom.isEmpty() ? row.disp : custom;
            if (row.sidx < 0) {
                if (ui_.title_label)
                    ui_.title_label->setText(shown);
                setWindowTitle(shown);
                continue;
            }
            if (!tabs_built)
                continue;
            QPushButton* b = by_page.value(row.sidx);
            if (!b)
                continue;
            // A name the user gave is shown as typed: its '&' is no shortcut mark.
            b->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
            // Showing a tab that was never hidden would only polish it now,
            // before the styles, and again with them; it shows with its bar.
            const bool wanted = tool_enabled_in(enabled, row.bname);
            if (!wanted || (b->isHidden() && b->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                b->setVisible(wanted);
            if (ui_.tools_stack->currentIndex() == row.sidx)
                current = &row;
        }
        if (!tabs_built || !current || tool_enabled_in(enabled, current->bname))
            return;
        for (const ToolCustomizeRow& row : tool_customize()) {
            if (row.sidx < 0 || !tool_enabled_in(enabled, row.bname))
                continue;
            // Shown in the tools view: select it as a click would, so the page
            // counts as shown, does its on-show work and is never parked.
            if (tools_mode_) {
                _on_tools_tab_selected(row.sidx);
            } else {
                tools_cur_page_ = row.sidx;
                ui_.tools_stack->setCurrentIndex(row.sidx);
                if (QPushButton* b = by_page.value(row.sidx))
                    b->setChecked(true);
            }
            break;
        }
    } catch (...) {
        _log_exc(QStringLiteral("_apply_tool_customization"));
    }
}

void BrindleCalendarApp::_open_file_search_tool()
{
    if (!tools_mode_)
        toggle_tools_view();
    _on_tools_tab_selected(kFileSearchSlot);
}

void BrindleCalendarApp::_open_calculator_tool()
{
    if (!tools_mode_)
        toggle_tools_view();
    _on_tools_tab_selected(kCalculatorSlot);
}

QWidget* BrindleCalendarApp::_create_calculator_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("Calc"));
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(50, 18, 18, 18);
    layout->setSpacing(100);
    ui_.calc_widget = new CalculatorWidget;
    layout->addWidget(ui_.calc_widget, 0, Qt::AlignTop);
    layout->addStretch(1);
    return page;
}

void BrindleCalendarApp::_calc_on_show()
{
    if (ui_.calc_widget)
        ui_.calc_widget->setFocus();
}

} // namespace brindle

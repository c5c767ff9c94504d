#pragma once
// What a user does to the real main window, for the tests that drive it:
// a click on a tool tab (and the turns that make its page), and a timer of
// the window running out.
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPushButton>
#include <QTimer>

namespace brindle::test {

// Runs now the turns that make tool page `page` after its first showing
// (its stand-in shows until then).
inline void finish_tool_page(BrindleCalendarApp& w, int page)
{
    const QString key = QStringLiteral("tool_page:%1").arg(page);
    while (w.defer_queue().run_now(key)) { }
}

// Opens the tools view when it is closed and clicks the tab of stack page
// `page` (0 file management ... 5 calculator), its page then made.
inline void click_tool_tab(BrindleCalendarApp& w, int page)
{
    if (!w.state().tools_mode)
        w.widgets().tools_toggle_btn->click();
    w.widgets().tools_tab_group->button(page)->click();
    finish_tool_page(w, page);
}

// Stack page `page` once built; null before that.
inline QWidget* built_tool_page(const BrindleCalendarApp& w, int page)
{
    const WindowWidgets& ui = w.widgets();
    QWidget* const pages[] = {ui.file_manage_page, ui.file_search_page, ui.market_page,
                              ui.bt_page,          ui.mem_release_page, ui.calc_page};
    return page >= 0 && page < 6 ? pages[page] : nullptr;
}

// `timer` runs out now, as if its interval had passed.
inline void run_out(QTimer* timer)
{
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

// The park countdown of page `key` ("fs", "market") runs out now.
inline void run_out_park_countdown(BrindleCalendarApp& w, const QString& key)
{
    run_out(w.widgets().tool_park_timers.value(key));
}

} // namespace brindle::test

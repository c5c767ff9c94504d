#pragma once
// What the skin and style handlers ask of the rest of the window: restyle,
// repaint the background, redraw the month grid, and defer work by key. An
// empty function means the service does not exist (yet) and is skipped;
// an empty `defer` makes deferred work run at once.
#include <QString>

#include <functional>

namespace brindle {

struct AppearanceHooks {
    std::function<void()> apply_styles;
    std::function<void()> update_window_background;
    std::function<void()> refresh_calendar;
    std::function<void(double ms, std::function<void()> fn, const QString& key)> defer;

    void run_apply_styles() const
    {
        if (apply_styles)
            apply_styles();
    }
    void run_update_window_background() const
    {
        if (update_window_background)
            update_window_background();
    }
    void run_refresh_calendar() const
    {
        if (refresh_calendar)
            refresh_calendar();
    }
};

} // namespace brindle

#pragma once
// The application-wide event filter: every tooltip of the program, of
// widgets and item-view cells alike, is shown in the one tip window; a
// pointer leaving any widget or any mouse press hides it. The
// file-management grid's resizes go to its page's handler when the page
// exists; the quote page watches its own table. Events it does not handle
// cost a type comparison and a few pointer comparisons. GUI thread only.
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace brindle {

class TipWindow;

// The pages' parts the filter routes to; empty members mean the page is
// not there.
struct AppEventRoutes {
    std::function<QObject*()> fm_grid;
    std::function<void()> fm_grid_resized;
};

class AppEventFilter : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppEventFilter)
public:
    explicit AppEventFilter(QObject* parent = nullptr);
    ~AppEventFilter() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shows `text` in the tip window at the pointer; makes the window on first use.
    void _show_fm_tip(const QString& text);
    // The tip window, or null before the first tip.
    TipWindow* tip() const;
    void hide_tip();

    // The tooltip for a ToolTip event at `pos` of `watched`: its own, else
    // that of the item-view cell there (the view found among it and its
    // eight nearest ancestors).
    static QString _tooltip_for(QObject* watched, const QPoint& pos);

    // The pages' parts to route to; replaces what was set before.
    void set_routes(AppEventRoutes routes) { routes_ = std::move(routes); }
    const AppEventRoutes& routes() const { return routes_; }

private:
    AppEventRoutes routes_;
    QPointer<TipWindow> fm_tip_;
};

} // namespace brindle

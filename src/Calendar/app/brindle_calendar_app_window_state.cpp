// Geometry, main splitter division and reminder column widths between runs,
// kept in window_config.json.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/window_config.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>

namespace brindle {

QSplitter* BrindleCalendarApp::_main_splitter() const
{
    return findChild<QSplitter*>();
}

void BrindleCalendarApp::load_window_geometry()
{
    const QVariant stored = WindowConfig().get_geometry();
    if (!stored.isValid() || stored.isNull()) {
        resize(1200, 700);
        return;
    }
    QByteArray blob;
    if (stored.typeId() == QMetaType::QByteArray)
        blob = stored.toByteArray();
    else if (stored.typeId() == QMetaType::QString)
        blob = QByteArray::fromBase64(stored.toString().toLatin1());
    else
        return; // a hand-edited value of another kind: keep the layout's size
    restoreGeometry(blob);
}

void BrindleCalendarApp::load_splitter_state()
{
    QSplitter* s = _main_splitter();
    if (!s)
        return;
    // The splitter learns of the panes hidden while it was hidden (the tools
    // bar and its handle) before the panes are sized: sized with that handle
    // still counted, the panes were shared out again once shown, and every
    // pane was laid out twice for the first frame.
    s->refresh();
    const QVariant stored = window_config_->get_splitter_state();
    if (stored.isValid() && stored.typeId() == QMetaType::QByteArray && !stored.toByteArray().isEmpty()
        && s->restoreState(stored.toByteArray()))
        return;
    const Json w = window_config_->get_right_panel_width();
    const int right_width = w.is_number() ? int(w.get<double>()) : 400;
    s->setSizes({width() - right_width, right_width});
}

void BrindleCalendarApp::save_splitter_state()
{
    if (QSplitter* s = _main_splitter())
        window_config_->set_splitter_state(s->saveState());
}

void BrindleCalendarApp::save_reminder_column_widths()
{
    if (!ui_.reminder_table)
        return;
    window_config_->set_reminder_column_widths(Json::array(
        {ui_.reminder_table->columnWidth(0), ui_.reminder_table->columnWidth(1), ui_.reminder_table->columnWidth(2)}));
}

void BrindleCalendarApp::on_reminder_column_resized(int, int, int)
{
    if (fitting_reminder_columns_) // widths fitted to the panel are not the user's choice
        return;
    // Only a drag of a header divider is the user's choice; widths a layout
    // pass hands out are not stored. After a drag the widths stay as set.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
        reminder_columns_fitted_ = false;
        save_reminder_column_widths();
    }
}

} // namespace brindle

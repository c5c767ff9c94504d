#pragma once
// The today panel on the right: today's tasks and all timed reminders, and
// the panel's look from the right-panel settings. Each row carries the id of
// its record (Qt::UserRole of column 0), and every row action looks the
// record up by that id, so a list that changed since the last refresh (a new
// day, an edit elsewhere) never makes an action hit another record.
#include "Calendar/core/json_io.h"

#include <QColor>
#include <QString>

#include <optional>

class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace brindle {

class Config;
class ReminderManager;
class TaskManager;

struct TodayPanelWidgets {
    QWidget* right_widget = nullptr;
    QTableWidget* task_list = nullptr;
    QWidget* reminder_container = nullptr;
    QTableWidget* reminder_table = nullptr;
};

class TodayPanel {
public:
    TodayPanel(TodayPanelWidgets widgets, TaskManager& tasks, ReminderManager& reminders, const Config& config);

    // Refills both tables and restyles the panel; `today` is "yyyy-MM-dd".
    void refresh(const QString& today);

    // The record id a row shows, nullopt for a row without one.
    static std::optional<long long> row_id(const QTableWidget* table, int row);
    // The stored record behind a row of the task list (archived or not).
    std::optional<Json> task_at_row(int row) const;
    std::optional<Json> reminder_at_row(int row) const;

    // Row texts.
    static QString task_row_text(const Json& task);
    static QString reminder_time_text(const Json& reminder);
    static QString reminder_dates_text(const Json& reminder);

    // Derived sizes of the panel font size: header height, vertical button
    // padding and button corner radius.
    static int header_height(int font_size) { return font_size + 15; }
    static int padding_vertical(int font_size) { return int(font_size * 0.4); }
    static int button_radius(int font_size) { return std::max(5, font_size / 3); }

    // The right panel's own style sheet (its ground colour). The window sets
    // it on the still empty panel: set on the filled panel it restyles every
    // widget in it.
    static QString panel_sheet(const Config& config);
    // The sheets refresh gives the task list, the reminder table and the
    // reminder table's header. The window sets them as it makes the tables:
    // set later, each restyles a table whose parts are already polished.
    struct TableSheets {
        QString task_list;
        QString reminder_table;
        QString reminder_header;
    };
    static TableSheets table_sheets(const Config& config);

private:
    void style_panel();
    // The right panel's ground colour with its alpha.
    static QColor panel_background(const Config& config);

    TodayPanelWidgets w_;
    TaskManager& tasks_;
    ReminderManager& reminders_;
    const Config& config_;
};

} // namespace brindle

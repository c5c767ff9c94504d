#include "Calendar/app/today_panel.h"

#include "Calendar/app/record_list_texts.h"

#include "Calendar/app/cached_item_delegate.h"
#include "Calendar/app/grid_render_settings.h"
#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/skin_inks.h"
#include "Calendar/core/style_values.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/widgets/table_items.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QAbstractItemView>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>
#include <vector>

namespace brindle {

namespace {

QString panel_text_value(const Json& v, const QString& fallback)
{
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : fallback;
}

std::optional<Json> find_by_id(const Json& list, long long id)
{
    for (const Json& rec : list)
        if (rec.is_object() && json_whole_number(rec.contains("id") ? rec["id"] : Json()) == id)
            return rec;
    return std::nullopt;
}

// One table cell as a refresh wants it: text, record id (column 0 only) and
// alignment (0 keeps the default).
struct CellWant {
    QString text;
    QVariant id;
    int alignment = 0;
};
using TableWant = std::vector<std::vector<CellWant>>;

CellWant id_cell(const QString& text, const Json& record, int alignment = 0)
{
    CellWant c{text, QVariant(), alignment};
    if (const auto id = json_whole_number(record.contains("id") ? record["id"] : Json()))
        c.id = QVariant::fromValue<qlonglong>(*id);
    return c;
}

// True when the table already shows exactly these rows. A refresh that
// would put back the same items skips the refill: refilling re-measures and
// repaints every row (emoji rows included) for the same picture.
bool table_shows(const QTableWidget* table, const TableWant& want)
{
    if (table->rowCount() != int(want.size()))
        return false;
    for (int r = 0; r < int(want.size()); ++r) {
        if (table->columnCount() < int(want[size_t(r)].size()))
            return false;
        for (int c = 0; c < int(want[size_t(r)].size()); ++c) {
            const CellWant& w = want[size_t(r)][size_t(c)];
            const QTableWidgetItem* item = table->item(r, c);
            if (!item || item->text() != w.text || item->data(Qt::UserRole) != w.id)
                return false;
            if (w.alignment != 0 && item->textAlignment() != w.alignment)
                return false;
        }
    }
    return true;
}

void fill_table(QTableWidget* table, const TableWant& want)
{
    for (int r = 0; r < int(want.size()); ++r)
        for (int c = 0; c < int(want[size_t(r)].size()); ++c) {
            const CellWant& w = want[size_t(r)][size_t(c)];
            auto* item = new QTableWidgetItem(w.text);
            if (w.id.isValid())
                item->setData(Qt::UserRole, w.id);
            if (w.alignment != 0)
                item->setTextAlignment(Qt::Alignment(w.alignment));
            table->setItem(r, c, item);
        }
}

// The panel's text colour, in its nearest shade that reads on `ground` (the
// panel as it really is: its ground over the window's), with its alpha, as
// style sheet text.
QString panel_ink(const Config& config, const QColor& ground)
{
    QColor fg = readable_role_color(config, "right", ground);
    fg.setAlpha(std::clamp(json_int_or(config.get("right_alpha"), 255), 0, 255));
    return rgba_text(fg);
}

// New header items make the table lay out and repaint again; same labels, nothing to do.
void set_header_labels(QTableWidget* table, const QStringList& labels)
{
    bool same = table->columnCount() >= labels.size();
    for (int i = 0; same && i < labels.size(); ++i) {
        const QTableWidgetItem* item = table->horizontalHeaderItem(i);
        same = item && item->text() == labels[i];
    }
    if (!same)
        table->setHorizontalHeaderLabels(labels);
}

const char* const kTableRules =
    "QTableWidget#%3 { color: %1; background-color: transparent; border: none; outline: none; }"
    "QTableWidget#%3::item { background-color: transparent; border: none; padding: 0px;%2 }"
    "QTableWidget#%3::item:selected { background-color: rgba(100, 100, 100, 50); }"
    "QTableWidget#%3::item:hover { background-color: rgba(100, 100, 100, 30); }";

} // namespace

TodayPanel::TodayPanel(TodayPanelWidgets widgets, TaskManager& tasks, ReminderManager& reminders, const Config& config)
    : w_(widgets), tasks_(tasks), reminders_(reminders), config_(config)
{
    // Rows begin with colour-emoji marks: drawn and measured once, then
    // reused as pictures and sizes (sizing thousands of reminders otherwise
    // decodes the mark's glyph once per row).
    for (QTableWidget* table : {w_.task_list, w_.reminder_table})
        if (table && !qobject_cast<CachedItemDelegate*>(table->itemDelegate()))
            table->setItemDelegate(new CachedItemDelegate(table));
}

QString TodayPanel::task_row_text(const Json& task)
{
    const QString name = json_member_text(task, "name").value_or(QString());
    const QString time = json_member_text(task, "remind_time").value_or(QString());
    return time.isEmpty() ? QStringLiteral("✅") + name : QStringLiteral("✅%1 %2").arg(time, name);
}

QString TodayPanel::reminder_time_text(const Json& r)
{
    const bool active = !r.contains("active") || json_truthy(r["active"]);
    return (active ? QStringLiteral("✅") : QStringLiteral("❌")) + brindle::reminder_time_text(r);
}

QString TodayPanel::reminder_dates_text(const Json& r)
{
    const QString start_all = json_member_text(r, "start_datetime").value_or(QString());
    const int blank = start_all.indexOf(QLatin1Char(' '));
    const QString start = blank >= 0 ? start_all.left(blank) : start_all;
    const Json& end_json =
        r.contains("repeat_end_date") ? r["repeat_end_date"] : (r.contains("end_date") ? r["end_date"] : Json());
    const QString end = end_json.is_null() ? QString() : json_display_text(end_json);
    return end.trimmed().isEmpty() ? start : start + QLatin1Char('\n') + end;
}

std::optional<long long> TodayPanel::row_id(const QTableWidget* table, int row)
{
    if (!table || row < 0 || row >= table->rowCount())
        return std::nullopt;
    const QTableWidgetItem* item = table->item(row, 0);
    if (!item)
        return std::nullopt;
    const QVariant v = item->data(Qt::UserRole);
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

std::optional<Json> TodayPanel::task_at_row(int row) const
{
    const auto id = row_id(w_.task_list, row);
    return id ? find_by_id(tasks_.tasks(), *id) : std::nullopt;
}

std::optional<Json> TodayPanel::reminder_at_row(int row) const
{
    const auto id = row_id(w_.reminder_table, row);
    return id ? find_by_id(reminders_.reminders(), *id) : std::nullopt;
}

void TodayPanel::refresh(const QString& today)
{
    const bool show_reminders = json_truthy(config_.get("show_reminders_in_right", true));
    if (w_.reminder_container)
        w_.reminder_container->setVisible(show_reminders);
    QTableWidget* tl = w_.task_list;
    tl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    tl->setColumnCount(1);
    set_header_labels(tl, {QStringLiteral("今日任务")});
    tl->horizontalHeader()->setVisible(false);
    tl->verticalHeader()->setVisible(false);
    tl->setShowGrid(false);
    if (tl->alternatingRowColors()) // setting it always repaints the rows
        tl->setAlternatingRowColors(false);
    tl->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    set_panel_sheet(w_.right_widget, config_);

    const int font_size = style_int(config_, "right_font_size");
    const QFont right_font = panel_font(config_);

    const std::vector<Json> today_tasks = tasks_.get_tasks_by_date(today);
    TableWant task_rows;
    for (const Json& t : today_tasks)
        task_rows.push_back({id_cell(task_row_text(t), t)});
    const bool same_tasks = tl->font() == right_font && table_shows(tl, task_rows);
    if (!same_tasks) {
        // Rows are measured once after filling; measuring on every insertion
        // and removal costs the square of the row count.
        tl->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        release_table_items(tl);
        tl->setRowCount(int(today_tasks.size()));
    }
    tl->setFont(right_font);
    tl->setWordWrap(true);
    tl->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    if (!same_tasks) {
        fill_table(tl, task_rows);
        tl->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        tl->resizeRowsToContents();
    }

    QTableWidget* rt = w_.reminder_table;
    const Json& rems = reminders_.reminders();
    TableWant reminder_rows;
    for (const Json& r : rems)
        reminder_rows.push_back(
            {id_cell(reminder_time_text(r), r, Qt::AlignLeft | Qt::AlignVCenter),
             CellWant{json_member_text(r, "title").value_or(QString()), QVariant(), Qt::AlignLeft | Qt::AlignVCenter},
             CellWant{reminder_dates_text(r), QVariant(), Qt::AlignCenter}});
    const bool same_reminders = rt->font() == right_font && table_shows(rt, reminder_rows);
    if (!same_reminders) {
        release_table_items(rt);
        rt->setRowCount(int(rems.size()));
    }
    if (rt->alternatingRowColors())
        rt->setAlternatingRowColors(false);
    set_header_labels(rt, {QStringLiteral("提醒时间"), QStringLiteral("提醒事项"), QStringLiteral("起止日期")});
    QHeaderView* header = rt->horizontalHeader();
    header->setMinimumHeight(header_height(font_size));
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setFont(right_font);
    rt->setFont(right_font);
    if (!same_reminders) {
        fill_table(rt, reminder_rows);
        rt->resizeRowsToContents();
    }

    for (QPushButton* b : w_.right_widget->findChildren<QPushButton*>()) {
        if (b->objectName() != QLatin1String(kButtonName))
            continue;
        b->setFont(right_font);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    for (QLabel* l : w_.right_widget->findChildren<QLabel*>()) {
        if (l->text() != QStringLiteral("📋 今日任务") && l->text() != QStringLiteral("⏰ 定时提醒"))
            continue;
        l->setFont(right_font);
    }
}

QFont TodayPanel::panel_font(const Config& config)
{
    const bool bold = panel_text_value(config.get("right_font_weight"), QString()) == QLatin1String("bold");
    return QFont(panel_text_value(config.get("right_font_family"), QStringLiteral("幼圆")),
                 style_int(config, "right_font_size"), bold ? QFont::Bold : QFont::Normal);
}

QColor TodayPanel::panel_background(const Config& config)
{
    QColor bg(panel_text_value(config.get("right_bg_color"), QStringLiteral("#fafafa")));
    if (!bg.isValid())
        bg = QColor(0xfa, 0xfa, 0xfa);
    bg.setAlpha(std::clamp(json_int_or(config.get("right_bg_alpha"), 255), 0, 255));
    return bg;
}

void TodayPanel::set_panel_sheet(QWidget* right_widget, const Config& config)
{
    const QColor panel = area_ground_of(config, "right");
    const QString ink = panel_ink(config, panel);
    const QString ground = rgba_text(panel_background(config));
    // The header's sections lay the panel's colour once more over the panel.
    const QString header_ink = panel_ink(config, _stacked_over(panel_background(config), panel));
    // The header's sections take the panel's own colour: a transparent
    // section on the translucent window shows as a black strip.
    const QString tables =
        QString::fromLatin1(kTableRules).arg(ink, QStringLiteral(" white-space: normal;"), QLatin1String(kTaskListName))
        + QString::fromLatin1(kTableRules).arg(ink, QString(), QLatin1String(kReminderTableName))
        + QStringLiteral("QHeaderView#%3 { background-color: %2; }"
                         "QHeaderView#%3::section { background-color: %2; color: %1; border: none; }")
              .arg(header_ink, ground, QLatin1String(kReminderHeaderName));
    const int font_size = style_int(config, "right_font_size");
    const QColor base = readable_role_color(config, "right", panel);
    const QString rgb = QStringLiteral("%1, %2, %3").arg(base.red()).arg(base.green()).arg(base.blue());
    const QString buttons =
        QStringLiteral("QPushButton#%5 { color: %1; background-color: transparent; border: 1px solid %1; "
                       "border-radius: %2px; padding: %3px 0px; }"
                       "QPushButton#%5:hover { background-color: rgba(%4, 40); border: 1px solid %1; }"
                       "QPushButton#%5:pressed { background-color: rgba(%4, 80); }")
            .arg(ink)
            .arg(button_radius(font_size))
            .arg(padding_vertical(font_size))
            .arg(rgb, QLatin1String(kButtonName));
    const QString titles =
        QStringLiteral("QLabel#%2 { background-color: transparent;color: %1; }").arg(ink, QLatin1String(kTitleName));
    set_widget_style_sheet_parts(right_widget,
                                 {{"buttons", buttons},
                                  {"ground", QStringLiteral("background-color: %1;").arg(ground)},
                                  {"tables", tables},
                                  {"titles", titles}});
}

} // namespace brindle

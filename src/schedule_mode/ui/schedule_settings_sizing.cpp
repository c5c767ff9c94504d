// Measuring the settings table for the width budget and growing rows to show
// every slot line.
#include "schedule_mode/ui/schedule_settings_dialog.h"

#include "schedule_mode/settings_table_layout.h"
#include "schedule_mode/width_budget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

namespace brindle::schedule_mode {

namespace settings_sizing_detail {

constexpr int kLeastFontHeight = 14;
constexpr int kLineSpacing = 4;
constexpr int kRowPadding = 8;

int text_need(const QFontMetrics& fm, const QString& text, int need)
{
    for (const QString& line : text.split(QLatin1Char('\n')))
        need = std::max(need, fm.horizontalAdvance(line) + TWO_HANZI_PAD);
    return need;
}

} // namespace settings_sizing_detail

void ScheduleSettingsDialog::_fit_column_widths()
{
    using settings_sizing_detail::text_need;
    const QFontMetrics fm = table_->horizontalHeader()->fontMetrics();
    const int base = std::max(AUTO_COL_MIN, _two_hanzi_width());
    const int slot_width = fm.horizontalAdvance(QStringLiteral("00:00-00:00")) + TWO_HANZI_PAD;
    WidthBudgetInput in;
    in.floor_width = base;
    for (int c : FIT_COLS)
        in.floors[c] = is_weekday_column(c) ? std::max(base, std::min(slot_width, AUTO_COL_MAX_WEEK)) : base;
    for (int c : FIT_COLS) {
        if (c >= table_->columnCount())
            continue;
        const QTableWidgetItem* header = table_->horizontalHeaderItem(c);
        int need = std::max(base, fm.horizontalAdvance(header ? header->text() : QString()) + TWO_HANZI_PAD);
        for (int r = 0; r < table_->rowCount(); ++r) {
            if (const QTableWidgetItem* item = table_->item(r, c)) {
                if (!item->text().isEmpty())
                    need = text_need(fm, item->text(), need);
            } else if (const QWidget* w = table_->cellWidget(r, c)) {
                need = std::max(need, w->sizeHint().width() + TWO_HANZI_PAD);
            }
        }
        const int cap = is_weekday_column(c) ? AUTO_COL_MAX_WEEK : AUTO_COL_MAX;
        in.want.emplace_back(c, std::max(AUTO_COL_MIN, std::min(cap, need)));
    }
    for (int c = 0; c < table_->columnCount(); ++c) {
        const bool fitted = std::any_of(in.want.begin(), in.want.end(), [c](const auto& w) { return w.first == c; });
        if (!fitted)
            in.fixed_total += table_->columnWidth(c);
    }
    // The ideal widths are set first so that the budget reads a laid-out view.
    for (const auto& [c, w] : in.want)
        table_->setColumnWidth(c, w);
    in.avail = _budget_width();
    for (const auto& [c, w] : apply_width_budget(in))
        table_->setColumnWidth(c, w);
    for (int c : DIALOG_COL_SET) {
        for (int r = 0; r < table_->rowCount(); ++r)
            _pin_combo_popup(qobject_cast<QComboBox*>(table_->cellWidget(r, c)));
    }
}

int ScheduleSettingsDialog::_budget_width() const
{
    return budget_width(table_->viewport()->width(), width());
}

void ScheduleSettingsDialog::_fit_row_heights()
{
    using namespace settings_sizing_detail;
    if (table_->rowCount() == 0)
        return;
    table_->resizeRowsToContents();
    const int font_height = std::max(kLeastFontHeight, table_->fontMetrics().height());
    const int line_height = font_height + kLineSpacing;
    const int n = std::min(table_->rowCount(), int(cfg_.value("rows", Json::array()).size()));
    for (int r = 0; r < n; ++r) {
        int lines = 1;
        for (int c = COL_FIRST_DAY; c < COL_FIRST_DAY + 7; ++c) {
            if (const QTableWidgetItem* item = table_->item(r, c))
                lines = std::max(lines, int(item->text().count(QLatin1Char('\n'))) + 1);
        }
        const int least = lines * line_height + kRowPadding;
        if (lines > 1 && table_->rowHeight(r) < least)
            table_->setRowHeight(r, least);
    }
}

} // namespace brindle::schedule_mode

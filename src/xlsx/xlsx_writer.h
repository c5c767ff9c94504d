#pragma once
// Writes a workbook of named worksheets: rows of values, bold cells, column
// widths and a frozen pane. Rows and cell settings go to the sheet added last. The sheet is built in memory and the
// file is written once by save(), through a temporary file in the target's folder, so a failed save leaves an existing
// file as it was.
#include "xlsx/xlsx_value.h"

#include <QString>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace brindle {

// The format's limit on a cell's text, in characters (code points).
inline constexpr qsizetype kXlsxCellTextLimit = 32767;

// `text` cut after its first kXlsxCellTextLimit code points; `cut`, when
// given, receives how many code points were left out (0 when it fits).
QString xlsx_cut_to_cell(const QString& text, qsizetype* cut = nullptr);

class XlsxWriter {
public:
    explicit XlsxWriter(const QString& sheet_name);

    // Starts another worksheet after the ones already added.
    void add_sheet(const QString& sheet_name);
    // Text-only mode: every value is stored as a text cell, a text longer
    // than the format's 32,767-character cell limit is cut to its first
    // 32,767 code points, an empty text still gives a cell of the used
    // range, and a control character other than tab, line feed and carriage
    // return fails the save. Without it, an over-long text fails the save.
    void set_text_only(bool on) { text_only_ = on; }

    void append_row(XlsxRow row);
    // Zero-based row and column.
    void set_bold(int row, int col);
    // Width in the workbook format's character units.
    void set_column_width(int col, double width);
    // Rows above `row` and columns left of `col` stay in view.
    void freeze_panes(int row, int col);

    int row_count() const { return static_cast<int>(sheets_.back().rows.size()); }

    // Creates or replaces the file. Throws XlsxError with a Chinese text.
    void save(const QString& path) const;

private:
    struct Sheet {
        QString name;
        std::vector<XlsxRow> rows;
        std::set<std::pair<int, int>> bold_cells;
        std::map<int, double> column_widths;
        std::pair<int, int> freeze{0, 0};
    };

    std::vector<Sheet> sheets_;
    bool text_only_ = false;
};

} // namespace brindle

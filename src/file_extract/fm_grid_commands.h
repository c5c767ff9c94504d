#pragma once
// The grid's editing commands over the model, apart from the widget so they
// are tested without a display. Fills collect every write first and commit
// them as one batch with one notification; fill down, block paste and clear
// write cell by cell (each cell notifies, so each name edit is synchronised
// by the page); spread paste is one batch. Selections come in as the list
// of selected cells in the selection model's order.
#include "file_extract/fm_fill_geometry.h"
#include "file_extract/fm_table_model.h"

#include <utility>

namespace brindle::fm_grid {

using Cells = std::vector<std::pair<int, int>>; // (row, column)

// Bounding box of the listed cells; none for an empty list.
std::optional<SelectionBounds> bounds_of(const Cells& cells);

// Writes of a drag fill from `bounds` to the cell (trow, tcol).
std::vector<CellWrite> fill_apply_writes(const FMTableModel& model, const SelectionBounds& bounds,
                                         std::optional<int> trow, std::optional<int> tcol, bool ctrl);
// Writes of the handle's double-click: each column (not the link column)
// down through blank cells while the row has data elsewhere.
std::vector<CellWrite> fill_auto_down_writes(const FMTableModel& model, const SelectionBounds& bounds, bool ctrl);
// One batch and one notification over the written range; the writes'
// texts are moved into the model.
void commit_writes(FMTableModel& model, std::vector<CellWrite> writes);

void fill_down(FMTableModel& model, const SelectionBounds& bounds);
QString copy_text(const FMTableModel& model, const SelectionBounds& bounds);
void paste_text(FMTableModel& model, const QString& text, const Cells& selected);
void clear_cells(FMTableModel& model, const Cells& selected);
void delete_rows(FMTableModel& model, const Cells& selected);

} // namespace brindle::fm_grid

#include "file_extract/fm_grid_commands.h"

#include "file_extract/fm_fill_sequence.h"

#include <algorithm>
#include <set>

namespace brindle::fm_grid {

namespace {

bool fm_cmd_blank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.isSpace(); });
}

} // namespace

std::optional<SelectionBounds> bounds_of(const Cells& cells)
{
    if (cells.empty())
        return std::nullopt;
    SelectionBounds b{cells.front().first, cells.front().first, cells.front().second, cells.front().second};
    for (const auto& [r, c] : cells) {
        b.rmin = std::min(b.rmin, r);
        b.rmax = std::max(b.rmax, r);
        b.cmin = std::min(b.cmin, c);
        b.cmax = std::max(b.cmax, c);
    }
    return b;
}

std::vector<CellWrite> fill_apply_writes(const FMTableModel& model, const SelectionBounds& b, std::optional<int> trow,
                                         std::optional<int> tcol, bool ctrl)
{
    std::vector<CellWrite> writes;
    const auto target = _fm_fill_target_range(b, trow, tcol);
    if (!target)
        return writes;
    const std::vector<int> axis = _fm_target_axis(target->direction, b, trow, tcol);
    if (axis.empty())
        return writes;
    const int nrows = model.rowCount();
    const int ncols = model.columnCount();
    const int count = static_cast<int>(axis.size());
    const bool vertical = target->direction == FillDirection::Down || target->direction == FillDirection::Up;
    if (vertical) {
        for (int c = b.cmin; c <= b.cmax; ++c) {
            QStringList src;
            for (int r = b.rmin; r <= b.rmax; ++r)
                src.append(model.cell(r, c));
            QStringList values = _fm_fill_sequence(src, ctrl, target->forward, count);
            for (int i = 0; i < count; ++i)
                if (axis[i] >= 0 && axis[i] < nrows)
                    writes.push_back({axis[i], c, std::move(values[i])});
        }
    } else {
        for (int r = b.rmin; r <= b.rmax; ++r) {
            QStringList src;
            for (int c = b.cmin; c <= b.cmax; ++c)
                src.append(model.cell(r, c));
            QStringList values = _fm_fill_sequence(src, ctrl, target->forward, count);
            for (int i = 0; i < count; ++i)
                if (axis[i] >= 0 && axis[i] < ncols)
                    writes.push_back({r, axis[i], std::move(values[i])});
        }
    }
    return writes;
}

std::vector<CellWrite> fill_auto_down_writes(const FMTableModel& model, const SelectionBounds& b, bool ctrl)
{
    std::vector<CellWrite> writes;
    const int nrows = model.rowCount();
    for (int c = b.cmin; c <= b.cmax; ++c) {
        if (c == FMTableModel::LINK_COL)
            continue;
        QStringList src;
        for (int r = b.rmin; r <= b.rmax; ++r)
            src.append(model.cell(r, c));
        std::vector<int> targets;
        for (int r = b.rmax + 1; r < nrows; ++r) {
            if (!fm_cmd_blank(model.cell(r, c)) || model.row_is_empty(r))
                break;
            targets.push_back(r);
        }
        if (targets.empty())
            continue;
        QStringList values = _fm_fill_sequence(src, ctrl, true, static_cast<int>(targets.size()));
        for (size_t i = 0; i < targets.size(); ++i)
            writes.push_back({targets[i], c, std::move(values[static_cast<qsizetype>(i)])});
    }
    return writes;
}

void commit_writes(FMTableModel& model, std::vector<CellWrite> writes)
{
    if (writes.empty())
        return;
    int r0 = writes.front().row, r1 = r0, c0 = writes.front().col, c1 = c0;
    for (const CellWrite& w : writes) {
        r0 = std::min(r0, w.row);
        r1 = std::max(r1, w.row);
        c0 = std::min(c0, w.col);
        c1 = std::max(c1, w.col);
    }
    model.set_cells_batch(std::move(writes));
    model.notify_range(r0, c0, r1, c1);
}

void fill_down(FMTableModel& model, const SelectionBounds& b)
{
    for (int c = b.cmin; c <= b.cmax; ++c) {
        const QString val = model.cell(b.rmin, c);
        const std::optional<double> inc = fm_fill_down_number(val);
        for (int r = b.rmin + 1; r <= b.rmax; ++r)
            model.set_cell(r, c, inc ? fm_fill_down_text(*inc + (r - b.rmin)) : val);
    }
}

QString copy_text(const FMTableModel& model, const SelectionBounds& b)
{
    QStringList lines;
    for (int r = b.rmin; r <= b.rmax; ++r) {
        QStringList values;
        for (int c = b.cmin; c <= b.cmax; ++c)
            values.append(model.cell(r, c));
        lines.append(values.join(u'\t'));
    }
    return lines.join(u'\n');
}

void paste_text(FMTableModel& model, const QString& text, const Cells& selected)
{
    if (text.isEmpty())
        return;
    std::vector<QStringList> lines;
    for (const QString& line : text.split(u'\n'))
        lines.push_back(line.split(u'\t'));
    const int link = FMTableModel::LINK_COL;
    if (selected.size() <= 1) {
        const int ar = selected.empty() ? 0 : selected.front().first;
        const int ac = selected.empty() ? 0 : selected.front().second;
        for (size_t i = 0; i < lines.size(); ++i) {
            const int r = ar + static_cast<int>(i);
            if (r >= model.rowCount())
                model.insertRows(model.rowCount(), 1);
            for (qsizetype j = 0; j < lines[i].size(); ++j)
                model.set_cell(r, ac + static_cast<int>(j), lines[i][j]);
        }
        return;
    }
    QStringList values;
    for (const QStringList& line : lines)
        values.append(line);
    Cells targets;
    for (const auto& cell : selected)
        if (cell.second != link)
            targets.push_back(cell);
    if (targets.empty())
        return;
    std::sort(targets.begin(), targets.end());
    if (targets.size() == 1) {
        model.set_cell(targets.front().first, targets.front().second, values.front());
        return;
    }
    std::vector<CellWrite> writes;
    writes.reserve(targets.size());
    for (size_t k = 0; k < targets.size(); ++k)
        writes.push_back({targets[k].first, targets[k].second, values[static_cast<qsizetype>(k % values.size())]});
    commit_writes(model, std::move(writes));
}

void clear_cells(FMTableModel& model, const Cells& selected)
{
    for (const auto& [r, c] : selected)
        model.set_cell(r, c, QString());
}

void delete_rows(FMTableModel& model, const Cells& selected)
{
    std::set<int> rows;
    for (const auto& cell : selected)
        rows.insert(cell.first);
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        model.removeRows(*it, 1);
}

} // namespace brindle::fm_grid

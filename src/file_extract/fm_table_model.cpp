#include "file_extract/fm_table_model.h"

#include <QGuiApplication>

#include <algorithm>

namespace brindle {

namespace {

bool fm_model_blank(const QString& text)
{
    for (const QChar ch : text)
        if (!ch.isSpace())
            return false;
    return true;
}

} // namespace

FMTableModel::FMTableModel(const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), _headers(headers), _ncols(static_cast<int>(headers.size()))
{
}

int FMTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : _nrows;
}

int FMTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : _ncols;
}

QString FMTableModel::added_column_title(int number) const
{
    return QStringLiteral("新增列%1").arg(number);
}

QVariant FMTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && section < _headers.size())
            return _headers[section];
        return added_column_title(section + 1);
    }
    return QString::number(section + 1);
}

Qt::ItemFlags FMTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool FMTableModel::in_table(int r, int c) const
{
    return r >= 0 && r < _nrows && c >= 0 && c < _ncols;
}

QVariant FMTableModel::data(const QModelIndex& index, int role) const
{
    const int r = index.row();
    const int c = index.column();
    if (!in_table(r, c))
        return {};
    const bool link = c == LINK_COL;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell(r, c);
    case Qt::ForegroundRole:
        return link ? QVariant(link_fg()) : QVariant();
    case Qt::TextAlignmentRole:
        return link ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case Qt::FontRole:
        return link ? QVariant(link_font()) : (_cell_font ? QVariant(*_cell_font) : QVariant());
    case Qt::UserRole:
        return link ? QVariant() : QVariant(path_of(r));
    case Qt::BackgroundRole:
        return !link && _row_marks.count(r) ? QVariant(QColor(QStringLiteral("#ffd6d6"))) : QVariant();
    case Qt::ToolTipRole: {
        const auto mark = _row_marks.find(r);
        return mark != _row_marks.end() ? QVariant(mark->second) : QVariant();
    }
    default:
        return {};
    }
}

void FMTableModel::store_columns(int n)
{
    while (static_cast<int>(_cols.size()) < n)
        _cols.emplace_back(static_cast<size_t>(_nrows));
}

bool FMTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    const int r = index.row();
    const int c = index.column();
    if (!in_table(r, c) || c == LINK_COL)
        return false;
    store_columns(_ncols);
    _cols[static_cast<size_t>(c)][static_cast<size_t>(r)] = value.isNull() ? QString() : value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void FMTableModel::set_cell_font(const QFont& font)
{
    _cell_font = font;
    _link_font.reset();
    if (_nrows > 0 && _ncols > 0)
        emit dataChanged(index(0, 0), index(_nrows - 1, _ncols - 1), {Qt::FontRole});
}

QFont FMTableModel::link_font() const
{
    if (!_link_font) {
        QFont f = _cell_font ? *_cell_font : QGuiApplication::font();
        f.setUnderline(true);
        _link_font = f;
    }
    return *_link_font;
}

QColor FMTableModel::link_fg() const
{
    if (!_link_fg)
        _link_fg = QColor(QStringLiteral("#1a5fb4"));
    return *_link_fg;
}

QString FMTableModel::link_text(int r) const
{
    if (r < 0 || r >= _nrows || row_is_empty(r))
        return QString();
    return QStringLiteral("查看");
}

QString FMTableModel::cell(int r, int c) const
{
    if (!in_table(r, c))
        return QString();
    if (c == LINK_COL)
        return link_text(r);
    return c < static_cast<int>(_cols.size()) ? _cols[static_cast<size_t>(c)][static_cast<size_t>(r)] : QString();
}

void FMTableModel::set_cell(int r, int c, const QString& text)
{
    if (!in_table(r, c) || c == LINK_COL)
        return;
    store_columns(_ncols);
    _cols[static_cast<size_t>(c)][static_cast<size_t>(r)] = text;
    const QModelIndex i = index(r, c);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

bool FMTableModel::row_is_empty(int r) const
{
    if (r < 0 || r >= _nrows)
        return true;
    for (size_t c = 0; c < _cols.size(); ++c) {
        if (c != static_cast<size_t>(LINK_COL) && !fm_model_blank(_cols[c][static_cast<size_t>(r)]))
            return false;
    }
    return true;
}

void FMTableModel::set_cells_batch(std::vector<CellWrite> writes)
{
    const int n = _ncols;
    const int nrows = _nrows;
    store_columns(n);
    for (CellWrite& w : writes) {
        if (w.row < 0 || w.row >= nrows || w.col < 0 || w.col >= n || w.col == LINK_COL)
            continue;
        _cols[static_cast<size_t>(w.col)][static_cast<size_t>(w.row)].swap(w.text);
    }
}

void FMTableModel::notify_range(int r0, int c0, int r1, int c1)
{
    if (_nrows == 0 || _ncols <= 0)
        return;
    const int last_row = _nrows - 1;
    const int last_col = _ncols - 1;
    r0 = std::max(0, std::min(r0, last_row));
    r1 = std::max(0, std::min(r1, last_row));
    c0 = std::max(0, std::min(c0, last_col));
    c1 = std::max(0, std::min(c1, last_col));
    if (r0 > r1 || c0 > c1)
        return;
    emit dataChanged(index(r0, c0), index(r1, c1), {Qt::DisplayRole});
}

void FMTableModel::mark_row(int r, const QString& reason)
{
    if (r < 0 || r >= _nrows)
        return;
    _row_marks[r] = reason;
    if (_ncols > 0)
        emit dataChanged(index(r, 0), index(r, _ncols - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

void FMTableModel::unmark_row(int r)
{
    if (_row_marks.erase(r) && _ncols > 0)
        emit dataChanged(index(r, 0), index(r, _ncols - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

QString FMTableModel::row_mark(int r) const
{
    const auto mark = _row_marks.find(r);
    return mark != _row_marks.end() ? mark->second : QString();
}

void FMTableModel::shift_marks(int first, int count)
{
    std::map<int, QString> shifted;
    for (auto& [r, reason] : _row_marks) {
        if (r < first)
            shifted.emplace(r, std::move(reason));
        else if (count > 0 || r >= first - count)
            shifted.emplace(r + count, std::move(reason));
    }
    _row_marks.swap(shifted);
}

QString FMTableModel::path_of(int r) const
{
    if (r < 0 || r >= _nrows || _cols.empty())
        return QString();
    return _cols.front()[static_cast<size_t>(r)];
}

void FMTableModel::set_path(int r, const QString& p)
{
    set_cell(r, 0, p);
}

void FMTableModel::set_headers(const QStringList& labels)
{
    // A change of the column count is a new shape for the views: reset.
    const bool reshaped = labels.size() != _ncols;
    if (reshaped)
        beginResetModel();
    _headers = labels;
    _ncols = static_cast<int>(labels.size());
    if (reshaped) {
        endResetModel();
        return;
    }
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, _ncols - 1));
    emit layoutChanged();
}

void FMTableModel::set_header(int col, const QString& text)
{
    if (col < 0)
        return;
    while (_headers.size() <= col)
        _headers.append(added_column_title(static_cast<int>(_headers.size()) + 1));
    _headers[col] = text;
    // A title beyond the shown columns has no section to announce yet.
    if (col < _ncols)
        emit headerDataChanged(Qt::Horizontal, col, col);
}

void FMTableModel::setRowCount(int n)
{
    const int cur = _nrows;
    n = std::max(0, n);
    if (n == cur)
        return;
    if (n < cur)
        beginRemoveRows(QModelIndex(), n, cur - 1);
    else
        beginInsertRows(QModelIndex(), cur, n - 1);
    for (std::vector<QString>& col : _cols)
        col.resize(static_cast<size_t>(n));
    _row_marks.erase(_row_marks.lower_bound(n), _row_marks.end());
    _nrows = n;
    if (n < cur)
        endRemoveRows();
    else
        endInsertRows();
}

bool FMTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (count < 1)
        return false;
    row = std::max(0, std::min(row, _nrows));
    beginInsertRows(parent, row, row + count - 1);
    for (std::vector<QString>& col : _cols)
        col.insert(col.begin() + row, static_cast<size_t>(count), QString());
    shift_marks(row, count);
    _nrows += count;
    endInsertRows();
    return true;
}

bool FMTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (row < 0 || row >= _nrows || count < 1)
        return false;
    const int last = std::min(row + count - 1, _nrows - 1);
    beginRemoveRows(parent, row, last);
    for (std::vector<QString>& col : _cols)
        col.erase(col.begin() + row, col.begin() + last + 1);
    shift_marks(row, -(last - row + 1));
    _nrows -= last - row + 1;
    endRemoveRows();
    return true;
}

bool FMTableModel::insertColumns(int col, int count, const QModelIndex& parent)
{
    if (count < 1)
        return false;
    col = std::max(0, std::min(col, _ncols));
    beginInsertColumns(parent, col, col + count - 1);
    _ncols += count;
    // Cells past a row's written end are empty, so inserting at the end of
    // the stored columns is the same as inserting further right.
    const size_t at = std::min(static_cast<size_t>(col), _cols.size());
    _cols.insert(_cols.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(count),
                 std::vector<QString>(static_cast<size_t>(_nrows)));
    while (_headers.size() < _ncols)
        _headers.append(added_column_title(static_cast<int>(_headers.size()) + 1));
    endInsertColumns();
    return true;
}

void FMTableModel::clear_contents()
{
    for (std::vector<QString>& col : _cols)
        col.assign(static_cast<size_t>(_nrows), QString());
    _row_marks.clear();
    if (_nrows > 0 && _ncols > 0)
        emit dataChanged(index(0, 0), index(_nrows - 1, _ncols - 1), {Qt::DisplayRole});
}

void FMTableModel::clear_all()
{
    beginResetModel();
    for (std::vector<QString>& col : _cols)
        std::vector<QString>().swap(col);
    _row_marks.clear();
    _nrows = 0;
    endResetModel();
}

void FMTableModel::append_rows(const std::vector<PathNameFolder>& rows)
{
    if (rows.empty())
        return;
    const int first = _nrows;
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    store_columns(_ncols);
    const size_t total = static_cast<size_t>(_nrows) + rows.size();
    for (size_t c = 0; c < _cols.size(); ++c) {
        std::vector<QString>& col = _cols[c];
        col.reserve(total);
        if (c >= 3 || static_cast<int>(c) >= _ncols) {
            col.resize(total);
            continue;
        }
        QString PathNameFolder::* const field = c == 0 ? &PathNameFolder::path
                                              : c == 1 ? &PathNameFolder::name
                                                       : &PathNameFolder::folder;
        for (const PathNameFolder& src : rows)
            col.push_back(src.*field);
    }
    _nrows = static_cast<int>(total);
    endInsertRows();
}

void FMTableModel::append_rows_raw(const std::vector<QStringList>& rows)
{
    if (rows.empty())
        return;
    qsizetype maxcols = 0;
    for (const QStringList& src : rows)
        maxcols = std::max(maxcols, src.size());
    if (maxcols > _ncols)
        insertColumns(_ncols, static_cast<int>(maxcols) - _ncols);
    const int first = _nrows;
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    store_columns(_ncols);
    const size_t total = static_cast<size_t>(_nrows) + rows.size();
    for (size_t c = 0; c < _cols.size(); ++c) {
        std::vector<QString>& col = _cols[c];
        col.reserve(total);
        const bool shown = static_cast<int>(c) < _ncols;
        for (const QStringList& src : rows)
            col.push_back(shown && static_cast<qsizetype>(c) < src.size() ? src[static_cast<qsizetype>(c)] : QString());
    }
    _nrows = static_cast<int>(total);
    endInsertRows();
}

} // namespace brindle

#include "moc_fm_table_model.cpp"

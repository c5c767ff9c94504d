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
    : QAbstractTableModel(parent), headers_(headers), ncols_(static_cast<int>(headers.size()))
{
}

int FMTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : nrows_;
}

int FMTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ncols_;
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
        if (section >= 0 && section < headers_.size())
            return headers_[section];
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
    return r >= 0 && r < nrows_ && c >= 0 && c < ncols_;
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
        return link ? QVariant(link_font()) : (cell_font_ ? QVariant(*cell_font_) : QVariant());
    case Qt::UserRole:
        return link ? QVariant() : QVariant(path_of(r));
    case Qt::BackgroundRole:
        return !link && row_marks_.count(r) ? QVariant(QColor(QStringLiteral("#ffd6d6"))) : QVariant();
    case Qt::ToolTipRole: {
        const auto mark = row_marks_.find(r);
        return mark != row_marks_.end() ? QVariant(mark->second) : QVariant();
    }
    default:
        return {};
    }
}

void FMTableModel::store_columns(int n)
{
    while (static_cast<int>(cols_.size()) < n)
        cols_.emplace_back(static_cast<size_t>(nrows_));
}

bool FMTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    const int r = index.row();
    const int c = index.column();
    if (!in_table(r, c) || c == LINK_COL)
        return false;
    store_columns(ncols_);
    cols_[static_cast<size_t>(c)][static_cast<size_t>(r)] = value.isNull() ? QString() : value.toString();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void FMTableModel::set_cell_font(const QFont& font)
{
    cell_font_ = font;
    link_font_.reset();
    if (nrows_ > 0 && ncols_ > 0)
        emit dataChanged(index(0, 0), index(nrows_ - 1, ncols_ - 1), {Qt::FontRole});
}

QFont FMTableModel::link_font() const
{
    if (!link_font_) {
        QFont f = cell_font_ ? *cell_font_ : QGuiApplication::font();
        f.setUnderline(true);
        link_font_ = f;
    }
    return *link_font_;
}

QColor FMTableModel::link_fg() const
{
    if (!link_fg_)
        link_fg_ = QColor(QStringLiteral("#1a5fb4"));
    return *link_fg_;
}

QString FMTableModel::link_text(int r) const
{
    if (r < 0 || r >= nrows_ || row_is_empty(r))
        return QString();
    return QStringLiteral("查看");
}

QString FMTableModel::cell(int r, int c) const
{
    if (!in_table(r, c))
        return QString();
    if (c == LINK_COL)
        return link_text(r);
    return c < static_cast<int>(cols_.size()) ? cols_[static_cast<size_t>(c)][static_cast<size_t>(r)] : QString();
}

void FMTableModel::set_cell(int r, int c, const QString& text)
{
    if (!in_table(r, c) || c == LINK_COL)
        return;
    store_columns(ncols_);
    cols_[static_cast<size_t>(c)][static_cast<size_t>(r)] = text;
    const QModelIndex i = index(r, c);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

bool FMTableModel::row_is_empty(int r) const
{
    if (r < 0 || r >= nrows_)
        return true;
    for (size_t c = 0; c < cols_.size(); ++c) {
        if (c != static_cast<size_t>(LINK_COL) && !fm_model_blank(cols_[c][static_cast<size_t>(r)]))
            return false;
    }
    return true;
}

void FMTableModel::set_cells_batch(std::vector<CellWrite> writes)
{
    const int n = ncols_;
    const int nrows = nrows_;
    store_columns(n);
    for (CellWrite& w : writes) {
        if (w.row < 0 || w.row >= nrows || w.col < 0 || w.col >= n || w.col == LINK_COL)
            continue;
        cols_[static_cast<size_t>(w.col)][static_cast<size_t>(w.row)].swap(w.text);
    }
}

void FMTableModel::notify_range(int r0, int c0, int r1, int c1)
{
    if (nrows_ == 0 || ncols_ <= 0)
        return;
    const int last_row = nrows_ - 1;
    const int last_col = ncols_ - 1;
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
    if (r < 0 || r >= nrows_)
        return;
    row_marks_[r] = reason;
    if (ncols_ > 0)
        emit dataChanged(index(r, 0), index(r, ncols_ - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

void FMTableModel::unmark_row(int r)
{
    if (row_marks_.erase(r) && ncols_ > 0)
        emit dataChanged(index(r, 0), index(r, ncols_ - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

QString FMTableModel::row_mark(int r) const
{
    const auto mark = row_marks_.find(r);
    return mark != row_marks_.end() ? mark->second : QString();
}

void FMTableModel::shift_marks(int first, int count)
{
    std::map<int, QString> shifted;
    for (auto& [r, reason] : row_marks_) {
        if (r < first)
            shifted.emplace(r, std::move(reason));
        else if (count > 0 || r >= first - count)
            shifted.emplace(r + count, std::move(reason));
    }
    row_marks_.swap(shifted);
}

QString FMTableModel::path_of(int r) const
{
    if (r < 0 || r >= nrows_ || cols_.empty())
        return QString();
    return cols_.front()[static_cast<size_t>(r)];
}

void FMTableModel::set_path(int r, const QString& p)
{
    set_cell(r, 0, p);
}

void FMTableModel::set_headers(const QStringList& labels)
{
    // A change of the column count is a new shape for the views: reset.
    const bool reshaped = labels.size() != ncols_;
    if (reshaped)
        beginResetModel();
    headers_ = labels;
    ncols_ = static_cast<int>(labels.size());
    if (reshaped) {
        endResetModel();
        return;
    }
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, ncols_ - 1));
    emit layoutChanged();
}

void FMTableModel::set_header(int col, const QString& text)
{
    if (col < 0)
        return;
    while (headers_.size() <= col)
        headers_.append(added_column_title(static_cast<int>(headers_.size()) + 1));
    headers_[col] = text;
    // A title beyond the shown columns has no section to announce yet.
    if (col < ncols_)
        emit headerDataChanged(Qt::Horizontal, col, col);
}

void FMTableModel::setRowCount(int n)
{
    const int cur = nrows_;
    n = std::max(0, n);
    if (n == cur)
        return;
    if (n < cur)
        beginRemoveRows(QModelIndex(), n, cur - 1);
    else
        beginInsertRows(QModelIndex(), cur, n - 1);
    for (std::vector<QString>& col : cols_)
        col.resize(static_cast<size_t>(n));
    row_marks_.erase(row_marks_.lower_bound(n), row_marks_.end());
    nrows_ = n;
    if (n < cur)
        endRemoveRows();
    else
        endInsertRows();
}

bool FMTableModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (count < 1)
        return false;
    row = std::max(0, std::min(row, nrows_));
    beginInsertRows(parent, row, row + count - 1);
    for (std::vector<QString>& col : cols_)
        col.insert(col.begin() + row, static_cast<size_t>(count), QString());
    shift_marks(row, count);
    nrows_ += count;
    endInsertRows();
    return true;
}

bool FMTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (row < 0 || row >= nrows_ || count < 1)
        return false;
    const int last = std::min(row + count - 1, nrows_ - 1);
    beginRemoveRows(parent, row, last);
    for (std::vector<QString>& col : cols_)
        col.erase(col.begin() + row, col.begin() + last + 1);
    shift_marks(row, -(last - row + 1));
    nrows_ -= last - row + 1;
    endRemoveRows();
    return true;
}

bool FMTableModel::insertColumns(int col, int count, const QModelIndex& parent)
{
    if (count < 1)
        return false;
    col = std::max(0, std::min(col, ncols_));
    beginInsertColumns(parent, col, col + count - 1);
    ncols_ += count;
    // Cells past a row's written end are empty, so inserting at the end of
    // the stored columns is the same as inserting further right.
    const size_t at = std::min(static_cast<size_t>(col), cols_.size());
    cols_.insert(cols_.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(count),
                 std::vector<QString>(static_cast<size_t>(nrows_)));
    while (headers_.size() < ncols_)
        headers_.append(added_column_title(static_cast<int>(headers_.size()) + 1));
    endInsertColumns();
    return true;
}

void FMTableModel::clear_contents()
{
    for (std::vector<QString>& col : cols_)
        col.assign(static_cast<size_t>(nrows_), QString());
    row_marks_.clear();
    if (nrows_ > 0 && ncols_ > 0)
        emit dataChanged(index(0, 0), index(nrows_ - 1, ncols_ - 1), {Qt::DisplayRole});
}

void FMTableModel::clear_all()
{
    beginResetModel();
    for (std::vector<QString>& col : cols_)
        std::vector<QString>().swap(col);
    row_marks_.clear();
    nrows_ = 0;
    endResetModel();
}

void FMTableModel::append_rows(const std::vector<PathNameFolder>& rows)
{
    if (rows.empty())
        return;
    const int first = nrows_;
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    store_columns(ncols_);
    const size_t total = static_cast<size_t>(nrows_) + rows.size();
    for (size_t c = 0; c < cols_.size(); ++c) {
        std::vector<QString>& col = cols_[c];
        col.reserve(total);
        if (c >= 3 || static_cast<int>(c) >= ncols_) {
            col.resize(total);
            continue;
        }
        QString PathNameFolder::*const field = c == 0 ? &PathNameFolder::path
            : c == 1                                  ? &PathNameFolder::name
                                                      : &PathNameFolder::folder;
        for (const PathNameFolder& src : rows)
            col.push_back(src.*field);
    }
    nrows_ = static_cast<int>(total);
    endInsertRows();
}

void FMTableModel::append_rows_raw(const std::vector<QStringList>& rows)
{
    if (rows.empty())
        return;
    qsizetype maxcols = 0;
    for (const QStringList& src : rows)
        maxcols = std::max(maxcols, src.size());
    if (maxcols > ncols_)
        insertColumns(ncols_, static_cast<int>(maxcols) - ncols_);
    const int first = nrows_;
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    store_columns(ncols_);
    const size_t total = static_cast<size_t>(nrows_) + rows.size();
    for (size_t c = 0; c < cols_.size(); ++c) {
        std::vector<QString>& col = cols_[c];
        col.reserve(total);
        const bool shown = static_cast<int>(c) < ncols_;
        for (const QStringList& src : rows)
            col.push_back(shown && static_cast<qsizetype>(c) < src.size() ? src[static_cast<qsizetype>(c)] : QString());
    }
    nrows_ = static_cast<int>(total);
    endInsertRows();
}

} // namespace brindle

#include "moc_fm_table_model.cpp"

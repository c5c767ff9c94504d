#pragma once
// The file-management grid's table model: short texts stored column by
// column, so a virtual view can show hundreds of thousands of rows and a
// fill down one column writes cells that lie next to each other. Column
// LINK_COL shows a computed "查看" on rows with data and is never written;
// single writes notify their one cell, bulk writes go through
// set_cells_batch (silent) followed by one notify_range, and every
// structural change sends one begin/end pair or one reset. Reads and writes
// outside the table never fail: they give empty text or are ignored.
// GUI thread only; no locks.
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace brindle {

// One pending write of the grid.
struct CellWrite {
    int row = 0;
    int col = 0;
    QString text;
};

class FMTableModel : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FMTableModel)
public:
    static constexpr int LINK_COL = 3;
    static constexpr int CONTENT_COL = 4;

    explicit FMTableModel(const QStringList& headers = {}, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // The font of every cell; the link column's is it underlined. Unset,
    // cells take the view's font and the link the application's.
    void set_cell_font(const QFont& font);
    QFont link_font() const;
    QColor link_fg() const;
    QString link_text(int r) const;
    QString cell(int r, int c) const;
    void set_cell(int r, int c, const QString& text);
    bool row_is_empty(int r) const;
    // Takes the writes' texts over: a temporary moves in without touching
    // each text's shared reference count.
    void set_cells_batch(std::vector<CellWrite> writes);
    void notify_range(int r0, int c0, int r1, int c1);
    QString path_of(int r) const;
    void set_path(int r, const QString& p);
    void set_headers(const QStringList& labels);
    void set_header(int col, const QString& text);

    // A row whose rename failed: tinted, with the reason as its tooltip,
    // until a later edit of its name succeeds. Marks move with their rows.
    void mark_row(int r, const QString& reason);
    void unmark_row(int r);
    QString row_mark(int r) const;

    // Structure.
    void setRowCount(int n);
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int col, int count = 1, const QModelIndex& parent = QModelIndex()) override;
    void clear_contents();
    void clear_all();
    struct PathNameFolder {
        QString path, name, folder;
    };
    void append_rows(const std::vector<PathNameFolder>& rows);
    void append_rows_raw(const std::vector<QStringList>& rows);

private:
    bool in_table(int r, int c) const;
    // Moves the marks for rows inserted (count > 0) or removed (count < 0) at `first`.
    void shift_marks(int first, int count);
    // Makes at least `n` stored columns, each one cell per row: a row's
    // cells beyond what was written read as empty text.
    void store_columns(int n);
    QString added_column_title(int number) const;

    QStringList headers_;
    int ncols_ = 0;
    // cols_[c][r]. Cells stored beyond ncols_ (after set_headers narrowed
    // the table) are kept and show again when the table widens.
    std::vector<std::vector<QString>> cols_;
    int nrows_ = 0;
    std::optional<QFont> cell_font_;
    std::map<int, QString> row_marks_;
    mutable std::optional<QFont> link_font_;
    mutable std::optional<QColor> link_fg_;
};

} // namespace brindle

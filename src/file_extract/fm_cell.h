#pragma once
// The light proxy of one grid cell that the view's item() returns: it names
// (row, col) of the model and forwards every read and write; it holds no
// text of its own and is never cached. Styling setters do nothing: the
// grid's look comes from the model's roles.
#include <QFont>
#include <QVariant>

namespace brindle {

class FMTableModel;

class FMCell {
public:
    FMCell(FMTableModel& model, int row, int col) : m_(&model), row_(row), col_(col) { }

    QString text() const;
    void setText(const QString& t) const;
    QVariant data(int role) const; // the row's path for Qt::UserRole
    void setData(int role, const QVariant& value) const;
    QFont font() const;
    void setForeground(const QVariant&) const { }
    void setTextAlignment(int) const { }
    void setFont(const QFont&) const { }
    int row() const { return row_; }
    int column() const { return col_; }

private:
    FMTableModel* m_;
    int row_;
    int col_;
};

} // namespace brindle

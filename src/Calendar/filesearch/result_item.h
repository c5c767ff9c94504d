#pragma once
// A cell of the result list. Besides its data it carries the rank a sort
// gives its row, so the table can hand its row order to the model's own sort
// and have the items moved in one layout change instead of taking out and
// setting back every cell.
#include <QTableWidgetItem>

namespace brindle {

class ResultItem : public QTableWidgetItem {
public:
    static constexpr int Type = QTableWidgetItem::UserType + 1;

    explicit ResultItem(const QString& text = QString()) : QTableWidgetItem(text, Type) { }
    // A copy of any cell, with its data and flags (the base copy would not
    // keep this item's type).
    explicit ResultItem(const QTableWidgetItem& other) : QTableWidgetItem(Type) { QTableWidgetItem::operator=(other); }

    QTableWidgetItem* clone() const override;
    bool operator<(const QTableWidgetItem& other) const override;

    // Position of the row in the order the table's sort computed.
    void set_sort_rank(int rank) { sort_rank_ = rank; }

private:
    int sort_rank_ = 0;
};

} // namespace brindle

#pragma once
// The result tables stand straight on the backtest page, whose ground a skin
// may leave see-through or dark, and their figures keep fixed colours (red
// for gains and buys, green for losses and sells). Each item's colour is
// drawn in its nearest shade that reads at 3:1 on its row as it really is;
// the items keep their own colours as data. Alternate rows take a faint tint
// of the page's text colour instead of the platform's light row colour,
// under which a light text vanished.
#include <QColor>
#include <QHash>
#include <QStyledItemDelegate>

class QTableWidget;

namespace brindle {

class BtReadableInkDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtReadableInkDelegate)
public:
    explicit BtReadableInkDelegate(QObject* parent = nullptr);

    // What lies under a row and under an alternate row (see-through grounds
    // are judged over any desktop).
    void set_grounds(const QColor& row, const QColor& alternate_row);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QColor shown(const QColor& ink, bool alternate) const;

    QColor row_;
    QColor alternate_;
    mutable QHash<QRgb, QColor> row_cache_;
    mutable QHash<QRgb, QColor> alternate_cache_;
};

// Gives `table` the readable-ink delegate for `page_ground` (the window's own
// ground behind the page) and, when it alternates its rows, the tint of
// `page_text` on every other row.
void bt_apply_table_inks(QTableWidget* table, const QColor& page_ground, const QColor& page_text);

} // namespace brindle

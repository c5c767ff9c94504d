#include "Calendar/backtest/bt_table_inks.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QTableWidget>

namespace brindle {
namespace {

// How strongly an alternate row is tinted with the page's text colour.
constexpr int kAlternateTintAlpha = 24;

QColor tint_of(const QColor& text)
{
    QColor tint = text;
    tint.setAlpha(kAlternateTintAlpha);
    return tint;
}

} // namespace

BtReadableInkDelegate::BtReadableInkDelegate(QObject* parent) : QStyledItemDelegate(parent) { }

void BtReadableInkDelegate::set_grounds(const QColor& row, const QColor& alternate_row)
{
    row_ = row;
    alternate_ = alternate_row;
    row_cache_.clear();
    alternate_cache_.clear();
}

QColor BtReadableInkDelegate::shown(const QColor& ink, bool alternate) const
{
    QHash<QRgb, QColor>& cache = alternate ? alternate_cache_ : row_cache_;
    const auto it = cache.constFind(ink.rgba());
    if (it != cache.constEnd())
        return *it;
    const QColor& ground = alternate ? alternate_ : row_;
    const QColor readable = ground.isValid() ? _readable_small_ink(ink, ground) : ink;
    cache.insert(ink.rgba(), readable);
    return readable;
}

void BtReadableInkDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const bool alternate = option->features.testFlag(QStyleOptionViewItem::Alternate);
    option->palette.setColor(QPalette::Text, shown(option->palette.color(QPalette::Text), alternate));
}

void bt_apply_table_inks(QTableWidget* table, const QColor& page_ground, const QColor& page_text)
{
    if (!table)
        return;
    auto* delegate = qobject_cast<BtReadableInkDelegate*>(table->itemDelegate());
    if (!delegate) {
        delegate = new BtReadableInkDelegate(table);
        table->setItemDelegate(delegate);
    }
    const QColor tint = tint_of(page_text);
    delegate->set_grounds(page_ground, _stacked_over(tint, page_ground));
    if (table->alternatingRowColors())
        set_widget_style_sheet_part(table, "alternate",
                                    QStringLiteral("QTableWidget { alternate-background-color: rgba(%1, %2, %3, %4); }")
                                        .arg(tint.red())
                                        .arg(tint.green())
                                        .arg(tint.blue())
                                        .arg(tint.alpha()));
    table->viewport()->update();
}

} // namespace brindle

#include "moc_bt_table_inks.cpp"

#include "Calendar/backtest/bt_trades_fill.h"

#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <array>

#include "Calendar/backtest/bt_record_values.h"
#include "Calendar/backtest/bt_result_text.h"

namespace brindle {

// Widths of one column's texts; measuring is the costly part of a large
// fill. Repeated texts (codes, directions, prices) are measured once, and
// where the font's digits all share one advance (tabular figures, as UI
// fonts have) a text is measured under its digits-as-zeros form, so all
// times, counts and sums of one shape cost one measurement.
class BtTradesWidthMemo {
public:
    BtTradesWidthMemo(const QFontMetrics& fm, bool tabular) : fm_(fm), tabular_(tabular) { }
    int width(const QString& text)
    {
        QString key = text;
        if (tabular_)
            for (QChar& ch : key)
                if (ch >= QLatin1Char('1') && ch <= QLatin1Char('9'))
                    ch = QLatin1Char('0');
        const auto it = memo_.constFind(key);
        if (it != memo_.constEnd())
            return *it;
        const int w = fm_.horizontalAdvance(key);
        if (memo_.size() < 4096)
            memo_.insert(key, w);
        return w;
    }

    // Every digit next to every digit and separator advances like a zero.
    // Some five hundred measurements: known per font once found.
    static bool tabular_digits(const QFontMetrics& fm, const QFont& font)
    {
        static QHash<QString, bool> known; // GUI thread only
        const QString key = font.key();
        const auto it = known.constFind(key);
        if (it != known.constEnd())
            return *it;
        const bool tabular = measure_tabular_digits(fm);
        known.insert(key, tabular);
        return tabular;
    }

private:
    static bool measure_tabular_digits(const QFontMetrics& fm)
    {
        const QString others = QStringLiteral("0123456789.-: %");
        for (QChar d = QLatin1Char('1'); d <= QLatin1Char('9'); d = QChar(d.unicode() + 1))
            for (const QChar e : others) {
                const QChar e0 = e.isDigit() ? QLatin1Char('0') : e;
                if (fm.horizontalAdvance(QString(d) + e) != fm.horizontalAdvance(QStringLiteral("0") + e0)
                    || fm.horizontalAdvance(QString(e) + d) != fm.horizontalAdvance(QString(e0) + QLatin1Char('0')))
                    return false;
            }
        return true;
    }

    const QFontMetrics fm_;
    const bool tabular_;
    QHash<QString, int> memo_;
};

BtTradesFill::BtTradesFill(QTableWidget* table, const Json& trades) : table_(table)
{
    const QFontMetrics fm = table->fontMetrics();
    const int columns = table->columnCount();
    widths_.assign(static_cast<std::size_t>(columns), 40);
    for (int c = 0; c < columns; ++c)
        if (const QTableWidgetItem* head = table->horizontalHeaderItem(c))
            widths_[static_cast<std::size_t>(c)] = fm.horizontalAdvance(head->text());
    memos_.reserve(static_cast<std::size_t>(columns));
    const bool tabular = BtTradesWidthMemo::tabular_digits(fm, table->font());
    for (int c = 0; c < columns; ++c)
        memos_.emplace_back(fm, tabular);
    if (trades.is_array()) {
        rows_.reserve(trades.size());
        for (const Json& rec : trades)
            if (rec.is_array() && rec.size() >= 8)
                rows_.push_back(&rec);
    }
    table->setRowCount(static_cast<int>(rows_.size()));
}

BtTradesFill::~BtTradesFill() = default;

bool BtTradesFill::finished() const
{
    return !table_ || next_ >= rows_.size();
}

bool BtTradesFill::fill_rows(int count)
{
    if (finished())
        return true;
    QTableWidget* table = table_.data();
    const int columns = table->columnCount();
    const QColor buy_color(QStringLiteral("#e53935"));
    const QColor sell_color(QStringLiteral("#2e7d32"));
    const QString buy_text = QStringLiteral("买入");
    const QString sell_text = QStringLiteral("卖出");
    const std::size_t end = std::min(rows_.size(), next_ + static_cast<std::size_t>(std::max(1, count)));
    for (std::size_t r = next_; r < end; ++r) {
        const Json& rec = *rows_[r];
        const QString code = bt_value_text(rec[2]);
        const bool buy = rec[3].is_string() && rec[3].get_ref<const std::string&>() == "B";
        double& held = hold_[code];
        if (const std::optional<double> shares = bt_to_double(rec[5]))
            held += buy ? *shares : -*shares;

        std::array<QString, 12> texts{
            QString::number(r + 1),
            _fmt_time(rec.size() > 8 ? rec[8] : rec[1]),
            code,
            buy ? buy_text : sell_text,
            bt_value_text(rec[4]),
            _q(rec[5]),
            _q(Json(held)),
            bt_value_text(rec[6]),
            bt_value_text(rec[7]),
            _money(bt_element(rec, 9)),
            _money(bt_element(rec, 10)),
            bt_position_text(bt_element(rec, 10), bt_element(rec, 11)),
        };
        const QColor& color = buy ? buy_color : sell_color;
        const int row = static_cast<int>(r);
        for (int c = 0; c < columns && c < 12; ++c) {
            const QString& text = texts[static_cast<std::size_t>(c)];
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignCenter);
            item->setForeground(color);
            table->setItem(row, c, item);
            int& widest = widths_[static_cast<std::size_t>(c)];
            const int w = memos_[static_cast<std::size_t>(c)].width(text);
            if (w > widest)
                widest = w;
        }
    }
    next_ = end;
    return finished();
}

std::vector<int> _bt_fill_trades(QTableWidget* table, const Json& trades)
{
    BtTradesFill fill(table, trades);
    while (!fill.fill_rows(1 << 16)) { }
    return fill.widths();
}

} // namespace brindle

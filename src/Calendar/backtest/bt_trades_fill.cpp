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

namespace {

// Widths of one column's texts; measuring is the costly part of a large
// fill. Repeated texts (codes, directions, prices) are measured once, and
// where the font's digits all share one advance (tabular figures, as UI
// fonts have) a text is measured under its digits-as-zeros form, so all
// times, counts and sums of one shape cost one measurement.
class BtTradesWidthMemo {
public:
    explicit BtTradesWidthMemo(const QFontMetrics& fm) : fm_(fm), tabular_(bt_tabular_digits(fm)) {}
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

private:
    // Every digit next to every digit and separator advances like a zero.
    static bool bt_tabular_digits(const QFontMetrics& fm)
    {
        const QString others = QStringLiteral("0123456789.-: %");
        for (QChar d = QLatin1Char('1'); d <= QLatin1Char('9'); d = QChar(d.unicode() + 1))
            for (const QChar e : others) {
                const QChar e0 = e.isDigit() ? QLatin1Char('0') : e;
                if (fm.horizontalAdvance(QString(d) + e) != fm.horizontalAdvance(QStringLiteral("0") + e0) ||
                    fm.horizontalAdvance(QString(e) + d) != fm.horizontalAdvance(QString(e0) + QLatin1Char('0')))
                    return false;
            }
        return true;
    }

    const QFontMetrics& fm_;
    const bool tabular_;
    QHash<QString, int> memo_;
};

} // namespace

std::vector<int> _bt_fill_trades(QTableWidget* table, const Json& trades)
{
    const QFontMetrics fm = table->fontMetrics();
    const int columns = table->columnCount();
    std::vector<int> widths(static_cast<std::size_t>(columns), 40);
    for (int c = 0; c < columns; ++c)
        if (const QTableWidgetItem* head = table->horizontalHeaderItem(c))
            widths[static_cast<std::size_t>(c)] = fm.horizontalAdvance(head->text());
    std::vector<BtTradesWidthMemo> memos;
    memos.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c)
        memos.emplace_back(fm);

    std::vector<const Json*> rows;
    if (trades.is_array()) {
        rows.reserve(trades.size());
        for (const Json& rec : trades)
            if (rec.is_array() && rec.size() >= 8)
                rows.push_back(&rec);
    }

    const QColor buy_color(QStringLiteral("#e53935"));
    const QColor sell_color(QStringLiteral("#2e7d32"));
    const QString buy_text = QStringLiteral("买入");
    const QString sell_text = QStringLiteral("卖出");
    QHash<QString, double> hold;
    table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Json& rec = *rows[r];
        const QString code = bt_value_text(rec[2]);
        const bool buy = rec[3].is_string() && rec[3].get_ref<const std::string&>() == "B";
        double& held = hold[code];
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
            int& widest = widths[static_cast<std::size_t>(c)];
            const int w = memos[static_cast<std::size_t>(c)].width(text);
            if (w > widest)
                widest = w;
        }
    }
    return widths;
}

} // namespace brindle

#pragma once
// The backtest request from the texts the parameter tab shows: every field
// converted to the engine's unit and checked in a fixed order, the first
// failing check giving the message the status line shows. Pure: no widgets,
// callable from tests with plain values.
#include <QDate>
#include <QString>

#include <optional>

#include "Calendar/core/json_io.h"

namespace brindle {

// Earliest start dates: grid runs simulate on minute bars, which begin on
// 2025-01-02; indicator runs on daily bars.
inline constexpr int MIN_BT = 20250102;
inline constexpr int MIN_BT_IND = 20000102;

// What the parameter tab's inputs show at the press of the run button.
struct BtFormValues {
    QString type_text = QStringLiteral("网格交易");
    QString capital = QStringLiteral("100"); // units of 10,000 yuan
    QString fee_pct = QStringLiteral("0.1");
    QDate start;
    QDate end;
    QString stock_codes = QStringLiteral("000001\n000066");
    QString fund_codes = QStringLiteral("510300\n510500");

    QString grid_mode = QStringLiteral("等比模式");
    QString grid_lo = QStringLiteral("1");
    QString grid_hi = QStringLiteral("10");
    QString grid_step = QStringLiteral("1");
    QString grid_pos = QStringLiteral("50");
    QString ratio_range = QStringLiteral("5-30");
    QString ratio_step = QStringLiteral("5");
    QString sell_after = QStringLiteral("等待下跌触发买正常交易");
    QString rebuild_drop = QStringLiteral("5");

    QString indicator = QStringLiteral("MACD");
    QString ind_buy = QStringLiteral("默认(随指标类型)");
    QString ind_sell = QStringLiteral("默认(随指标类型)");
    QString ind_n1 = QStringLiteral("5");
    QString ind_n2 = QStringLiteral("20");
    QString ind_level = QStringLiteral("30");
};

struct BtCollected {
    std::optional<Json> cfg; // the request; empty when `err` is set
    QString err;
    // The start date raised to the type's earliest date; the page shows it,
    // also when a later check failed.
    std::optional<QDate> moved_start;
};

// A trimmed decimal number: optional sign, digits with an optional point,
// optional exponent. Empty, "nan", "inf", hex, "%" or separators give none,
// and so does a value too large to be finite.
std::optional<double> _pf(const QString& text);
// _pf, or `fallback` where it gives none.
double _num(const QString& text, double fallback);

// The common keys (capital, fee, start, end, freq, type, fq, codes).
BtCollected _bt_collect_common(const BtFormValues& form);
// The whole request with the type's keys, or the first failing message.
BtCollected _bt_collect(const BtFormValues& form);

} // namespace brindle

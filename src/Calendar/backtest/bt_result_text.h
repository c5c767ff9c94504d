#pragma once
// The texts of the backtest result views: whole-or-two-decimals numbers of
// the rank table and comparison labels, and the quantity, time, money and
// position texts of the trades table. Pure functions, no widgets.
#include <QString>

#include "Calendar/core/json_io.h"

namespace brindle {

// "%d" of the nearest integer when v lies within 1e-9 of it, else "%.2f"
// (1.0 -> 1, 1.5 -> 1.50, 2.0000000001 -> 2, -0 -> 0).
QString bt_whole_text(double v);

// "%+.2f" and "%.3f" of a figure.
QString bt_signed_text(double v);
QString bt_three_text(double v);

// Quantity text: a whole count without decimals, else two decimals; a value
// that is no number (or not finite) keeps its plain text.
QString _q(const Json& value);

// Trade time as "YYYYMMDD HH:MM" after dropping "-", " " and ":"; a bare
// day gets " 00:00"; anything else is returned with those characters gone.
QString _fmt_time(const Json& value);

// "%.2f" of a money value; "—" when it is absent, empty or no number.
QString _money(const Json& value);

// "%.2f%%" of pos / asset * 100 (0 when asset is 0); "—" when either is
// absent, empty or no number.
QString bt_position_text(const Json& asset, const Json& pos);

// The dash shown for a missing money or percentage value.
inline const QString& bt_dash()
{
    static const QString dash = QString(QChar(0x2014));
    return dash;
}

} // namespace brindle

#pragma once
// What both chart painters share: the three colours of the page settings,
// the title colour, and the chart font ("Microsoft YaHei", which fontconfig
// replaces by a CJK face where it is missing).
#include <QColor>
#include <QFont>

namespace brindle {

struct ChartColors {
    QColor up{QStringLiteral("#e53935")};
    QColor down{QStringLiteral("#2e7d32")};
    QColor txt{QStringLiteral("#333333")};
    QColor title{QStringLiteral("#333333")};
};

QFont market_chart_font(int point_size);

} // namespace brindle

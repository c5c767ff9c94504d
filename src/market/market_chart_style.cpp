#include "market/market_chart_style.h"

#include <QStringList>

namespace brindle {

QFont market_chart_font(int point_size)
{
    QFont f;
    f.setFamilies(
        {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPointSize(point_size);
    return f;
}

} // namespace brindle

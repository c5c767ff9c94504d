#include "file_extract/fm_compact_font.h"

#include <QFontInfo>
#include <QTextLayout>

#include <cmath>

namespace brindle {

int fm_line_height(const QFont& font)
{
    // A Chinese fallback font is usually taller than the Latin font it
    // stands in for: the line is measured with both in it.
    QTextLayout layout(QStringLiteral("说明_甲 gjpqy"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return int(std::ceil(line.height()));
}

QFont fm_font_fitting(const QFont& base, int row_height)
{
    if (fm_line_height(base) <= row_height)
        return base;
    QFont font = base;
    for (int px = QFontInfo(base).pixelSize() - 1; px > kFmMinPixelSize; --px) {
        font.setPixelSize(px);
        if (fm_line_height(font) <= row_height)
            return font;
    }
    font.setPixelSize(kFmMinPixelSize);
    return font;
}

} // namespace brindle

#include "Calendar/core/widgets/colour_swatch.h"

#include "Calendar/core/color_contrast.h"

namespace brindle {

QString colour_swatch_sheet(const QColor& colour)
{
    return QStringLiteral("background-color: %1; color: %2;").arg(colour.name(), _contrast_text(colour));
}

} // namespace brindle

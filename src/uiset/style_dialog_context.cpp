#include "uiset/style_dialog_context.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "uiset/setting_values.h"
#include "uiset/ui_set.h"

namespace brindle {

QString StyleDialogContext::_swatch(const char* key) const
{
    QString c = json_text(host.host_config().get(key));
    if (c.isEmpty())
        c = QStringLiteral("#ffffff");
    return QStringLiteral("background-color: %1; color: %2;").arg(c, _contrast_text(QColor(c)));
}

} // namespace brindle

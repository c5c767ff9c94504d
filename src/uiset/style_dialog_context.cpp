#include "uiset/style_dialog_context.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widgets/colour_swatch.h"
#include "uiset/setting_values.h"
#include "uiset/ui_set.h"

namespace brindle {

QString StyleDialogContext::_swatch(const char* key) const
{
    QString c = json_text(host.host_config().get(key));
    if (c.isEmpty())
        c = QStringLiteral("#ffffff");
    return colour_swatch_sheet(QColor(c));
}

} // namespace brindle

#pragma once
// What the title-bar account button shows for a login state and the
// title-bar colours: the dot's colours, the style sheet and the tooltip.
#include "Calendar/core/json_io.h"

#include <QColor>
#include <QString>

namespace brindle {

struct LoginButtonLook {
    QColor fill;
    QColor border;
    QString sheet;
    QString tooltip;
};

// `name` is the account's display name (used while logged in);
// `title_text` is the title bar's text colour, `title_alpha` the
// configuration's value, `ground` what lies behind the button.
LoginButtonLook login_button_look(bool logged, const QString& name, const QColor& title_text, const Json& title_alpha,
                                  const QColor& ground);

} // namespace brindle

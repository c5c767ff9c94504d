#include "Calendar/app/login_button_look.h"

#include "Calendar/core/color_contrast.h"

#include <cmath>

namespace brindle {

LoginButtonLook login_button_look(bool logged, const QString& name, const QColor& title_text, const Json& title_alpha,
                                  const QColor& ground)
{
    LoginButtonLook look;
    look.fill = logged ? QColor(QStringLiteral("#37b24d")) : QColor(QStringLiteral("#9e9e9e"));
    // The dot's ring keeps its own colour where it stands out from the bar,
    // else its nearest shade that does.
    look.border = _readable_ink(logged ? QColor(QStringLiteral("#2b8a3e")) : QColor(QStringLiteral("#757575")), ground);
    const QColor c = title_text.isValid() ? title_text : QColor(Qt::black);
    const int ta = title_alpha.is_number() ? int(std::trunc(title_alpha.get<double>())) : 255;
    const QString mixed = QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(ta);
    look.sheet = QStringLiteral("QPushButton { color: %1; background-color: transparent; border: none; "
                                "border-radius: 5px; }QPushButton:hover { background-color: rgba(%2, %3, %4, 80); "
                                "border-color: %1; }")
                     .arg(mixed)
                     .arg(c.red())
                     .arg(c.green())
                     .arg(c.blue());
    look.tooltip = logged ? QStringLiteral("云端账号：%1（已登录）\n点击登出").arg(name)
                          : QStringLiteral("未登录云端账号\n点击登录");
    return look;
}

} // namespace brindle

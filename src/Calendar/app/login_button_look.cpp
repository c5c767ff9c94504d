#include "Calendar/app/login_button_look.h"

#include <cmath>

namespace brindle {

LoginButtonLook login_button_look(bool logged, const QString& name, const Json& title_text_color,
                                  const Json& title_alpha)
{
    LoginButtonLook look;
    look.fill = logged ? QColor(QStringLiteral("#37b24d")) : QColor(QStringLiteral("#9e9e9e"));
    QColor c(title_text_color.is_string() ? QString::fromStdString(title_text_color.get<std::string>())
                                          : QStringLiteral("#000000"));
    if (!c.isValid())
        c = Qt::black;
    // The grey dot alone fades into a grey title bar: its ring is drawn in
    // the title text colour, which the bar is made readable for.
    look.border = logged ? QColor(QStringLiteral("#2b8a3e")) : c;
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

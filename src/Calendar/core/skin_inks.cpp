#include "Calendar/core/skin_inks.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/style_values.h"

#include <string>

namespace brindle {
namespace {

QColor setting_color(const Config& cfg, const std::string& key, const char* fallback)
{
    const QColor c(style_text(cfg, key));
    return c.isValid() ? c : QColor(QString::fromLatin1(fallback));
}

QColor with_alpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

QColor opaque(const QColor& c)
{
    return with_alpha(c, 255);
}

} // namespace

QColor window_ground_of(const Config& cfg)
{
    return with_alpha(setting_color(cfg, "window_bg_color", "#f0f0f0"), style_int(cfg, "window_alpha"));
}

QColor area_ground_of(const Config& cfg, const char* area)
{
    const std::string a = area;
    const QColor own = with_alpha(setting_color(cfg, a + "_bg_color", "#ffffff"), style_int(cfg, a + "_bg_alpha"));
    return _stacked_over(own, window_ground_of(cfg));
}

QColor readable_role_color(const Config& cfg, const char* role, const QColor& ground)
{
    const std::string r = role;
    const QColor ink = with_alpha(setting_color(cfg, r + "_text_color", "#000000"), style_int(cfg, r + "_alpha"));
    return opaque(_readable_ink(ink, ground));
}

QColor title_text_of(const Config& cfg)
{
    return readable_role_color(cfg, "title", area_ground_of(cfg, "title"));
}

QColor contrast_text_over(const QColor& ground, const QColor& preferred, int text_alpha)
{
    const QColor chosen(_contrast_text(ground, preferred));
    // An opaque ground is the user's own choice: the rule's answer stands.
    if (ground.alpha() == 255)
        return chosen;
    return opaque(_readable_ink(with_alpha(chosen, text_alpha), ground));
}

QColor status_text_of(const Config& cfg)
{
    return contrast_text_over(window_ground_of(cfg), setting_color(cfg, "status_text_color", "#000000"),
                              style_int(cfg, "status_alpha"));
}

} // namespace brindle

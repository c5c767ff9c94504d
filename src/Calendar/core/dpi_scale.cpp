#include "Calendar/core/dpi_scale.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace brindle {

double _dpi_scale_for(double device_pixel_ratio, double logical_dpi)
{
    if (device_pixel_ratio == 0.0 || std::isnan(device_pixel_ratio))
        device_pixel_ratio = 1.0;
    // Qt's own high-DPI scaling already enlarges every logical pixel.
    if (device_pixel_ratio > 1.0)
        return 1.0;
    if (!(logical_dpi > 0.0))
        return 1.0;
    return std::max(1.0, logical_dpi / 96.0);
}

double _dpi_scale()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 1.0;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    return _dpi_scale_for(screen->devicePixelRatio(), screen->logicalDotsPerInch());
}

int _spx_at(double n, double scale)
{
    // nearbyint rounds halves to even under the default rounding mode.
    return static_cast<int>(std::nearbyint(n * scale));
}

int _spx(double n)
{
    return _spx_at(n, _dpi_scale());
}

} // namespace brindle

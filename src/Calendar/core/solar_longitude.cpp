#include "Calendar/core/solar_longitude.h"

#include <array>
#include <cmath>
#include <span>

namespace brindle {
namespace {

struct Term {
    double a, b, c; // a * cos(b + c * tau), a in 1e-8 radians
};

// Earth's heliocentric longitude, the largest VSOP87 terms (tau in millennia
// from J2000.0).
// clang-format off
constexpr std::array<Term, 64> kL0 = {{
    {175347046, 0, 0}, {3341656, 4.6692568, 6283.0758500}, {34894, 4.62610, 12566.15170},
    {3497, 2.7441, 5753.3849}, {3418, 2.8289, 3.5231}, {3136, 3.6277, 77713.7715},
    {2676, 4.4181, 7860.4194}, {2343, 6.1352, 3930.2097}, {1324, 0.7425, 11506.7698},
    {1273, 2.0371, 529.6910}, {1199, 1.1096, 1577.3435}, {990, 5.233, 5884.927},
    {902, 2.045, 26.298}, {857, 3.508, 398.149}, {780, 1.179, 5223.694},
    {753, 2.533, 5507.553}, {505, 4.583, 18849.228}, {492, 4.205, 775.523},
    {357, 2.920, 0.067}, {317, 5.849, 11790.629}, {284, 1.899, 796.298},
    {271, 0.315, 10977.079}, {243, 0.345, 5486.778}, {206, 4.806, 2544.314},
    {205, 1.869, 5573.143}, {202, 2.458, 6069.777}, {156, 0.833, 213.299},
    {132, 3.411, 2942.463}, {126, 1.083, 20.775}, {115, 0.645, 0.980},
    {103, 0.636, 4694.003}, {102, 0.976, 15720.839}, {102, 4.267, 7.114},
    {99, 6.21, 2146.17}, {98, 0.68, 155.42}, {86, 5.98, 161000.69},
    {85, 1.30, 6275.96}, {85, 3.67, 71430.70}, {80, 1.81, 17260.15},
    {79, 3.04, 12036.46}, {75, 1.76, 5088.63}, {74, 3.50, 3154.69},
    {74, 4.68, 801.82}, {70, 0.83, 9437.76}, {62, 3.98, 8827.39},
    {61, 1.82, 7084.90}, {57, 2.78, 6286.60}, {56, 4.39, 14143.50},
    {56, 3.47, 6279.55}, {52, 0.19, 12139.55}, {52, 1.33, 1748.02},
    {51, 0.28, 5856.48}, {49, 0.49, 1194.45}, {41, 5.37, 8429.24},
    {41, 2.40, 19651.05}, {39, 6.17, 10447.39}, {37, 6.04, 10213.29},
    {37, 2.57, 1059.38}, {36, 1.71, 2352.87}, {36, 1.78, 6812.77},
    {33, 0.59, 17789.85}, {30, 0.44, 83996.85}, {30, 2.74, 1349.87},
    {25, 3.16, 4690.48},
}};
// clang-format on

// clang-format off
constexpr std::array<Term, 34> kL1 = {{
    {628331966747.0, 0, 0}, {206059, 2.678235, 6283.07585}, {4303, 2.6351, 12566.1517},
    {425, 1.590, 3.523}, {119, 5.796, 26.298}, {109, 2.966, 1577.344},
    {93, 2.59, 18849.23}, {72, 1.14, 529.69}, {68, 1.87, 398.15},
    {67, 4.41, 5507.55}, {59, 2.89, 5223.69}, {56, 2.17, 155.42},
    {45, 0.40, 796.30}, {36, 0.47, 775.52}, {29, 2.65, 7.11},
    {21, 5.34, 0.98}, {19, 1.85, 5486.78}, {19, 4.97, 213.30},
    {17, 2.99, 6275.96}, {16, 0.03, 2544.31}, {16, 1.43, 2146.17},
    {15, 1.21, 10977.08}, {12, 2.83, 1748.02}, {12, 3.26, 5088.63},
    {12, 5.27, 1194.45}, {12, 2.08, 4694.00}, {11, 0.77, 553.57},
    {10, 1.30, 6286.60}, {10, 4.24, 1349.87}, {9, 2.70, 242.73},
    {9, 5.64, 951.72}, {8, 5.30, 2352.87}, {6, 2.65, 9437.76},
    {6, 4.67, 4690.48},
}};
// clang-format on

// clang-format off
constexpr std::array<Term, 20> kL2 = {{
    {52919, 0, 0}, {8720, 1.0721, 6283.0758}, {309, 0.867, 12566.152},
    {27, 0.05, 3.52}, {16, 5.19, 26.30}, {16, 3.68, 155.42},
    {10, 0.76, 18849.23}, {9, 2.06, 77713.77}, {7, 0.83, 775.52},
    {5, 4.66, 1577.34}, {4, 1.03, 7.11}, {4, 3.44, 5573.14},
    {3, 5.14, 796.30}, {3, 6.05, 5507.55}, {3, 1.19, 242.73},
    {3, 6.12, 529.69}, {3, 0.31, 398.15}, {3, 2.28, 553.57},
    {2, 4.38, 5223.69}, {2, 3.75, 0.98},
}};
// clang-format on

// clang-format off
constexpr std::array<Term, 7> kL3 = {{
    {289, 5.844, 6283.076}, {35, 0, 0}, {17, 5.49, 12566.15}, {3, 5.20, 155.42},
    {1, 4.72, 3.52}, {1, 5.30, 18849.23}, {1, 5.97, 242.73},
}};
// clang-format on

constexpr std::array<Term, 3> kL4 = {{{114, 3.142, 0}, {8, 4.13, 6283.08}, {1, 3.84, 12566.15}}};

constexpr std::array<Term, 1> kL5 = {{{1, 3.14, 0}}};

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kJ2000 = 2451545.0;

double series(std::span<const Term> terms, double tau)
{
    double sum = 0;
    for (const Term& t : terms)
        sum += t.a * std::cos(t.b + t.c * tau);
    return sum;
}

double normalize(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

} // namespace

double SolarLongitude::apparent_degrees(double jde)
{
    const double tau = (jde - kJ2000) / 365250.0;
    const double l_rad =
        (series(kL0, tau)
         + tau
             * (series(kL1, tau)
                + tau
                    * (series(kL2, tau)
                       + tau * (series(kL3, tau) + tau * (series(kL4, tau) + tau * series(kL5, tau))))))
        / 1e8;
    const double geometric = normalize(l_rad / kDeg + 180.0); // geocentric = heliocentric + 180°

    const double t = (jde - kJ2000) / 36525.0;
    // Earth's distance (AU) from the sun's mean anomaly; only scales aberration.
    const double mean_anomaly = (357.52911 + 35999.05029 * t) * kDeg;
    const double radius = 1.000140 - 0.016708 * std::cos(mean_anomaly) - 0.000139 * std::cos(2 * mean_anomaly);
    const double fk5 = -0.09033;
    const double aberration = -20.4898 / radius;
    return normalize(geometric + nutation_degrees(jde) + (fk5 + aberration) / 3600.0);
}

double SolarLongitude::nutation_degrees(double jde)
{
    const double t = (jde - kJ2000) / 36525.0;
    const double node = (125.04452 - 1934.136261 * t) * kDeg;
    const double sun_mean = (280.4665 + 36000.7698 * t) * kDeg;
    const double moon_mean = (218.3165 + 481267.8813 * t) * kDeg;
    const double arc_seconds = -17.20 * std::sin(node) - 1.32 * std::sin(2 * sun_mean) - 0.23 * std::sin(2 * moon_mean)
        + 0.21 * std::sin(2 * node);
    return arc_seconds / 3600.0;
}

double SolarLongitude::delta_t_seconds(double year)
{
    if (year < 1920) {
        const double t = year - 1900;
        return -2.79 + t * (1.494119 + t * (-0.0598939 + t * (0.0061966 - 0.000197 * t)));
    }
    if (year < 1941) {
        const double t = year - 1920;
        return 21.20 + t * (0.84493 + t * (-0.076100 + 0.0020936 * t));
    }
    if (year < 1961) {
        const double t = year - 1950;
        return 29.07 + 0.407 * t - t * t / 233 + t * t * t / 2547;
    }
    if (year < 1986) {
        const double t = year - 1975;
        return 45.45 + 1.067 * t - t * t / 260 - t * t * t / 718;
    }
    if (year < 2005) {
        const double t = year - 2000;
        return 63.86 + t * (0.3345 + t * (-0.060374 + t * (0.0017275 + t * (0.000651814 + 0.00002373599 * t))));
    }
    if (year < 2050) {
        const double t = year - 2000;
        return 62.92 + 0.32217 * t + 0.005589 * t * t;
    }
    const double u = (year - 1820) / 100;
    return -20 + 32 * u * u - 0.5628 * (2150 - year);
}

double SolarLongitude::crossing_jd_ut(double degrees, double jd_ut_guess)
{
    const double year = 2000.0 + (jd_ut_guess - kJ2000) / 365.25;
    const double delta_t_days = delta_t_seconds(year) / 86400.0;
    double jde = jd_ut_guess + delta_t_days;
    // Newton steps with the sun's mean motion; converges to milliseconds.
    for (int i = 0; i < 20; ++i) {
        double diff = std::remainder(degrees - apparent_degrees(jde), 360.0);
        const double step = diff * 365.2422 / 360.0;
        jde += step;
        if (std::abs(step) < 1e-8)
            break;
    }
    return jde - delta_t_days;
}

} // namespace brindle

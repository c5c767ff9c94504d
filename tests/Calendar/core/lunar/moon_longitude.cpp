#include "Calendar/core/lunar/moon_longitude.h"

#include "Calendar/core/solar_longitude.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace brindle {
namespace {

// A periodic term: coefficient (1e-6 degrees) of sin(d*D + m*M + mp*M' + f*F).
struct MoonTerm {
    int d, m, mp, f;
    double coefficient;
};

// clang-format off
constexpr std::array<MoonTerm, 59> kMoonTerms = {{
    {0, 0, 1, 0, 6288774},  {2, 0, -1, 0, 1274027}, {2, 0, 0, 0, 658314},   {0, 0, 2, 0, 213618},
    {0, 1, 0, 0, -185116},  {0, 0, 0, 2, -114332},  {2, 0, -2, 0, 58793},   {2, -1, -1, 0, 57066},
    {2, 0, 1, 0, 53322},    {2, -1, 0, 0, 45758},   {0, 1, -1, 0, -40923},  {1, 0, 0, 0, -34720},
    {0, 1, 1, 0, -30383},   {2, 0, 0, -2, 15327},   {0, 0, 1, 2, -12528},   {0, 0, 1, -2, 10980},
    {4, 0, -1, 0, 10675},   {0, 0, 3, 0, 10034},    {4, 0, -2, 0, 8548},    {2, 1, -1, 0, -7888},
    {2, 1, 0, 0, -6766},    {1, 0, -1, 0, -5163},   {1, 1, 0, 0, 4987},     {2, -1, 1, 0, 4036},
    {2, 0, 2, 0, 3994},     {4, 0, 0, 0, 3861},     {2, 0, -3, 0, 3665},    {0, 1, -2, 0, -2689},
    {2, 0, -1, 2, -2602},   {2, -1, -2, 0, 2390},   {1, 0, 1, 0, -2348},    {2, -2, 0, 0, 2236},
    {0, 1, 2, 0, -2120},    {0, 2, 0, 0, -2069},    {2, -2, -1, 0, 2048},   {2, 0, 1, -2, -1773},
    {2, 0, 0, 2, -1595},    {4, -1, -1, 0, 1215},   {0, 0, 2, 2, -1110},    {3, 0, -1, 0, -892},
    {2, 1, 1, 0, -810},     {4, -1, -2, 0, 759},    {0, 2, -1, 0, -713},    {2, 2, -1, 0, -700},
    {2, 1, -2, 0, 691},     {2, -1, 0, -2, 596},    {4, 0, 1, 0, 549},      {0, 0, 4, 0, 537},
    {4, -1, 0, 0, 520},     {1, 0, -2, 0, -487},    {2, 1, 0, -2, -399},    {0, 0, 2, -2, -381},
    {1, 1, 1, 0, 351},      {3, 0, -2, 0, -340},    {4, 0, -3, 0, 330},     {2, -1, 2, 0, 327},
    {0, 2, 1, 0, -323},     {1, 1, -1, 0, 299},     {2, 0, 3, 0, 294},
}};
// clang-format on

constexpr double kMoonPi = 3.14159265358979323846;
constexpr double kMoonDeg = kMoonPi / 180.0;
constexpr double kMoonJ2000 = 2451545.0;
constexpr double kMoonSynodicMonth = 29.530588861;

double moon_normalize(double degrees)
{
    const double d = std::fmod(degrees, 360.0);
    return d < 0 ? d + 360.0 : d;
}

} // namespace

double MoonLongitude::apparent_degrees(double jde)
{
    const double t = (jde - kMoonJ2000) / 36525.0;
    const double t2 = t * t, t3 = t2 * t, t4 = t3 * t;
    const double mean_longitude = 218.3164477 + 481267.88123421 * t - 0.0015786 * t2 + t3 / 538841 - t4 / 65194000;
    const double elongation = 297.8501921 + 445267.1114034 * t - 0.0018819 * t2 + t3 / 545868 - t4 / 113065000;
    const double sun_anomaly = 357.5291092 + 35999.0502909 * t - 0.0001536 * t2 + t3 / 24490000;
    const double moon_anomaly = 134.9633964 + 477198.8675055 * t + 0.0087414 * t2 + t3 / 69699 - t4 / 14712000;
    const double latitude_argument = 93.2720950 + 483202.0175233 * t - 0.0036539 * t2 - t3 / 3526000 + t4 / 863310000;
    // The eccentricity of the earth's orbit shrinks: terms in M scale by E per M.
    const double eccentricity = 1 - 0.002516 * t - 0.0000074 * t2;

    double sum = 0;
    for (const MoonTerm& term : kMoonTerms) {
        const double argument =
            term.d * elongation + term.m * sun_anomaly + term.mp * moon_anomaly + term.f * latitude_argument;
        const double scale = std::pow(eccentricity, std::abs(term.m));
        sum += term.coefficient * scale * std::sin(argument * kMoonDeg);
    }
    // Venus, Jupiter and the flattening of the earth.
    const double a1 = 119.75 + 131.849 * t;
    const double a2 = 53.09 + 479264.290 * t;
    sum += 3958 * std::sin(a1 * kMoonDeg) + 1962 * std::sin((mean_longitude - latitude_argument) * kMoonDeg)
        + 318 * std::sin(a2 * kMoonDeg);
    return moon_normalize(mean_longitude + sum / 1e6 + SolarLongitude::nutation_degrees(jde));
}

double MoonLongitude::new_moon_jd_ut(double jd_ut_guess)
{
    const double year = 2000.0 + (jd_ut_guess - kMoonJ2000) / 365.25;
    const double delta_t_days = SolarLongitude::delta_t_seconds(year) / 86400.0;
    double jde = jd_ut_guess + delta_t_days;
    // Newton steps with the mean rate of the elongation (360° a synodic month).
    for (int i = 0; i < 30; ++i) {
        const double gap = std::remainder(SolarLongitude::apparent_degrees(jde) - apparent_degrees(jde), 360.0);
        const double step = gap * kMoonSynodicMonth / 360.0;
        jde += step;
        if (std::abs(step) < 1e-8)
            break;
    }
    return jde - delta_t_days;
}

} // namespace brindle

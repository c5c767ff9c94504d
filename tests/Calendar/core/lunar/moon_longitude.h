#pragma once
// The moon's apparent geocentric longitude from the truncated ELP-2000/82
// series (the 59 largest periodic terms and the planetary additive terms):
// about 10 arc seconds, so new-moon instants within about 20 seconds. Used to
// check the lunar calendar's table against the sky.

namespace brindle {

class MoonLongitude {
public:
    // Apparent longitude in degrees [0, 360) at a Julian Ephemeris Day (TT).
    static double apparent_degrees(double jde);

    // The Julian Day (UT) of the new moon (moon and sun at the same apparent
    // longitude) nearest to a guess within about ten days of it.
    static double new_moon_jd_ut(double jd_ut_guess);
};

} // namespace brindle

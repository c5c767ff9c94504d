#pragma once
// The sun's apparent geocentric longitude from an abridged VSOP87 series for
// the Earth, with nutation, aberration and the FK5 correction: accurate to a
// few arc seconds (well under a minute of time) in this and the next century.

namespace brindle {

class SolarLongitude {
public:
    // Apparent longitude in degrees [0, 360) at a Julian Ephemeris Day (TT).
    static double apparent_degrees(double jde);

    // The Julian Day (UT) at which the apparent longitude reaches `degrees`,
    // starting from a guess within about ten days of it.
    static double crossing_jd_ut(double degrees, double jd_ut_guess);

    // Nutation in longitude in degrees at a Julian Ephemeris Day, the four
    // largest terms (within half an arc second); the moon needs the same one.
    static double nutation_degrees(double jde);

    // TT - UT in seconds for a decimal Gregorian year, 1900-2150: the
    // Espenak-Meeus polynomials, fitted to the observed values up to 2005 and
    // extrapolated after (uncertain by a minute or more near 2100).
    static double delta_t_seconds(double year);
};

} // namespace brindle

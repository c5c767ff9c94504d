#!/usr/bin/python3
"""Writes lunar_years.txt: the shape of every lunar year 1900-2100 as two
independent converters see it, walked day by day over the Gregorian calendar.

Lunar years 1900-2099 come from python3-lunardate; lunar year 2100 comes from
liblunar-date (gir1.2-lunardate-3.0), which also cross-checks the years both
cover. Run with Debian's /usr/bin/python3. With --cxx it prints the packed
year table of the converter instead.
"""
import datetime
import sys

import lunardate
import gi

gi.require_version("LunarDate", "3.0")
from gi.repository import LunarDate as GLunar  # noqa: E402

ONE_DAY = datetime.timedelta(days=1)

# Years where the two converters part; python3-lunardate is kept for them.
# 2057: the new moon starting the ninth month falls seconds before midnight
# Beijing time (2057-09-28 23:59:50), liblunar-date puts it on the 29th.
# 2060: liblunar-date starts the fourth month a day after the new moon of
# 2060-04-30 18:10 Beijing time.
KNOWN_DISAGREEMENTS = {2057, 2060}


def walk(start, end, convert):
    """Groups the days start..end (inclusive) into lunar years.
    convert(date) -> (year, month, day, leap)."""
    years = {}
    d = start
    while d <= end:
        y, m, dd, leap = convert(d)
        info = years.setdefault(y, {"first": None, "months": []})
        if dd == 1:
            info["months"].append([m, leap, 0])
            if m == 1 and not leap:
                info["first"] = d
        info["months"][-1][2] += 1
        d += ONE_DAY
    return years


def from_lunardate(d):
    l = lunardate.LunarDate.fromSolarDate(d.year, d.month, d.day)
    return l.year, l.month, l.day, bool(l.isLeapMonth)


_g = GLunar.Date.new()


def from_liblunar(d):
    _g.set_solar_date(d.year, d.month, d.day, 0)
    y, m, dd = _g.strftime("%(nian)-%(yue)-%(ri)").split("-")
    leap = m.startswith("*")
    return int(y), int(m.lstrip("*")), int(dd), leap


def shape(info):
    leap = 0
    lengths = ""
    for m, is_leap, n in info["months"]:
        assert n in (29, 30), (m, n)
        if is_leap:
            leap = m
        lengths += "L" if n == 30 else "S"
    return info["first"], leap, lengths


def main():
    a = walk(datetime.date(1900, 1, 31), datetime.date(2100, 2, 8), from_lunardate)
    # liblunar-date rejects 1900-01-31, so its walk starts at lunar new year
    # 1901; it alone covers lunar year 2100.
    b = walk(datetime.date(1901, 2, 19), datetime.date(2101, 1, 28), from_liblunar)
    mismatches = [y for y in range(1901, 2100)
                  if shape(a[y]) != shape(b[y]) and y not in KNOWN_DISAGREEMENTS]
    if mismatches:
        sys.exit("converters disagree on lunar years %s" % mismatches)
    rows = [(y,) + shape(a[y]) for y in range(1900, 2100)] + [(2100,) + shape(b[2100])]
    for (y, first, leap, lengths), nxt in zip(rows, rows[1:]):
        days = sum(30 if c == "L" else 29 for c in lengths)
        assert first + datetime.timedelta(days=days) == nxt[1], y
    if "--cxx" in sys.argv:
        print_cxx(rows)
        return
    with open(__file__.rsplit("/", 1)[0] + "/lunar_years.txt", "w") as f:
        f.write("# lunar year, Gregorian date of its first day, leap month (0: none),\n"
                "# month lengths in order (a leap month follows the month it repeats),\n"
                "# L = 30 days, S = 29 days. Made by make_lunar_fixture.py.\n")
        for y, first, leap, lengths in rows:
            f.write("%d %s %d %s\n" % (y, first.isoformat(), leap, lengths))


def print_cxx(rows):
    words = []
    for y, first, leap, lengths in rows:
        bits = sum(1 << i for i, c in enumerate(lengths) if c == "L")
        offset = (first - datetime.date(y, 1, 1)).days
        words.append(bits | leap << 13 | offset << 17)
    for i in range(0, len(words), 8):
        print("    " + ", ".join("0x%06x" % w for w in words[i:i + 8]) + ",")


if __name__ == "__main__":
    main()

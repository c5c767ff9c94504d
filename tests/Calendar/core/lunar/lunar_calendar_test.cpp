// The converter against a fixture made with two independent converters
// (tests/data/make_lunar_fixture.py): every day of lunar years 1900-2100.
#include "Calendar/core/lunar_calendar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace brindle {
namespace {

struct FixtureYear {
  int year = 0;
  QDate first;
  int leap = 0;
  std::string lengths;  // 'L' = 30 days, 'S' = 29 days, in calendar order
};

std::vector<FixtureYear> load_fixture() {
  std::ifstream in(BRINDLE_TEST_DATA_DIR "/lunar_years.txt");
  std::vector<FixtureYear> years;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    FixtureYear y;
    std::string first;
    row >> y.year >> first >> y.leap >> y.lengths;
    y.first = QDate::fromString(QString::fromStdString(first), Qt::ISODate);
    years.push_back(y);
  }
  return years;
}

// The fixture's months of one year as (month, leap, length), expanded here
// independently of the converter's own table layout.
struct FixtureMonth {
  int month;
  bool leap;
  int length;
};

std::vector<FixtureMonth> months_of(const FixtureYear& y) {
  std::vector<FixtureMonth> out;
  int number = 0;
  bool leap_seen = false;
  for (char c : y.lengths) {
    const int length = c == 'L' ? 30 : 29;
    if (y.leap != 0 && number == y.leap && !leap_seen) {
      leap_seen = true;
      out.push_back({number, true, length});
    } else {
      out.push_back({++number, false, length});
    }
  }
  return out;
}

class LunarCalendarFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { years_ = new std::vector<FixtureYear>(load_fixture()); }
  static void TearDownTestSuite() { delete years_; }
  static std::vector<FixtureYear>* years_;
};
std::vector<FixtureYear>* LunarCalendarFixture::years_ = nullptr;

TEST_F(LunarCalendarFixture, FixtureCoversLunarYears1900To2100) {
  ASSERT_EQ(years_->size(), 201u);
  EXPECT_EQ(years_->front().year, 1900);
  EXPECT_EQ(years_->back().year, 2100);
}

TEST_F(LunarCalendarFixture, EveryDayConvertsBothWays) {
  QDate day = years_->front().first;
  int mismatches = 0;
  for (const FixtureYear& y : *years_) {
    ASSERT_EQ(day, y.first) << "fixture years are not contiguous at " << y.year;
    for (const FixtureMonth& m : months_of(y)) {
      for (int d = 1; d <= m.length; ++d, day = day.addDays(1)) {
        const LunarDate expected{y.year, m.month, d, m.leap};
        const auto got = LunarCalendar::from_solar(day);
        const QDate back = LunarCalendar::to_solar(expected);
        if (!got || *got != expected || back != day) {
          if (++mismatches <= 10) {
            ADD_FAILURE() << day.toString(Qt::ISODate).toStdString() << " expected " << y.year << "-"
                          << m.month << "-" << d << (m.leap ? " leap" : "") << " got "
                          << (got ? std::to_string(got->year) + "-" + std::to_string(got->month) + "-" +
                                        std::to_string(got->day) + (got->leap ? " leap" : "")
                                  : std::string("nothing"))
                          << ", back " << back.toString(Qt::ISODate).toStdString();
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(day.addDays(-1), LunarCalendar::last_day());
}

TEST_F(LunarCalendarFixture, YearQueriesMatchFixture) {
  for (const FixtureYear& y : *years_) {
    SCOPED_TRACE(y.year);
    EXPECT_EQ(LunarCalendar::new_year(y.year), y.first);
    EXPECT_EQ(LunarCalendar::leap_month(y.year), y.leap);
    int total = 0;
    for (const FixtureMonth& m : months_of(y)) {
      EXPECT_EQ(LunarCalendar::days_in_month(y.year, m.month, m.leap), m.length) << m.month;
      total += m.length;
    }
    EXPECT_EQ(LunarCalendar::days_in_year(y.year), total);
    // A year without a leap month has none of any number.
    if (y.leap == 0) {
      for (int month = 1; month <= 12; ++month) EXPECT_EQ(LunarCalendar::days_in_month(y.year, month, true), 0);
    }
  }
}

TEST(LunarCalendar, RangeEnds) {
  EXPECT_EQ(LunarCalendar::first_day(), QDate(1900, 1, 31));
  EXPECT_EQ(LunarCalendar::last_day(), QDate(2101, 1, 28));
  EXPECT_EQ(LunarCalendar::from_solar(1900, 1, 31), (LunarDate{1900, 1, 1, false}));
  EXPECT_EQ(LunarCalendar::from_solar(2101, 1, 28), (LunarDate{2100, 12, 29, false}));
  EXPECT_FALSE(LunarCalendar::from_solar(1900, 1, 30));
  EXPECT_FALSE(LunarCalendar::from_solar(2101, 1, 29));
  EXPECT_FALSE(LunarCalendar::from_solar(QDate()));
  EXPECT_EQ(LunarCalendar::to_solar(1900, 1, 1), QDate(1900, 1, 31));
  EXPECT_EQ(LunarCalendar::to_solar(2100, 12, 29), QDate(2101, 1, 28));
  EXPECT_FALSE(LunarCalendar::to_solar(1899, 12, 29).isValid());
  EXPECT_FALSE(LunarCalendar::to_solar(2101, 1, 1).isValid());
  EXPECT_EQ(LunarCalendar::leap_month(1899), 0);
  EXPECT_EQ(LunarCalendar::days_in_year(2101), 0);
  EXPECT_FALSE(LunarCalendar::new_year(2101).isValid());
}

TEST(LunarCalendar, NonexistentLunarDatesAreInvalid) {
  // 2025: 正月 has 30 days, 腊月 of 2024 has 29, the leap month is the sixth.
  ASSERT_EQ(LunarCalendar::days_in_month(2024, 12), 29);
  ASSERT_EQ(LunarCalendar::leap_month(2025), 6);
  struct Case {
    int year, month, day;
    bool leap;
  };
  for (const Case& c : {Case{2024, 12, 30, false}, Case{2025, 5, 1, true}, Case{2025, 6, 0, true},
                        Case{2025, 13, 1, false}, Case{2025, 0, 1, false}, Case{2025, 1, 31, false},
                        Case{2025, 1, -1, false}}) {
    EXPECT_FALSE(LunarCalendar::to_solar(c.year, c.month, c.day, c.leap).isValid())
        << c.year << "-" << c.month << "-" << c.day << (c.leap ? " leap" : "");
  }
  EXPECT_FALSE(LunarCalendar::from_solar(2025, 2, 30));
  EXPECT_EQ(LunarCalendar::days_in_month(2025, 13), 0);
}

TEST(LunarCalendar, KnownDates) {
  EXPECT_EQ(LunarCalendar::to_solar(2025, 1, 1), QDate(2025, 1, 29));
  EXPECT_EQ(LunarCalendar::from_solar(2025, 1, 28), (LunarDate{2024, 12, 29, false}));
  EXPECT_EQ(LunarCalendar::from_solar(2024, 2, 9), (LunarDate{2023, 12, 30, false}));
  // The leap sixth month of 2025 begins on 2025-07-25.
  EXPECT_EQ(LunarCalendar::to_solar(2025, 6, 1, true), QDate(2025, 7, 25));
  EXPECT_EQ(LunarCalendar::from_solar(2025, 7, 25), (LunarDate{2025, 6, 1, true}));
  EXPECT_EQ(LunarCalendar::to_solar(2025, 7, 1), QDate(2025, 8, 23));
}

} // namespace
} // namespace brindle

// What the month grid shows, checked on the composed cell data: dates around
// the month, lunar texts, solar terms, holiday marks, the festival line and
// the first three tasks of a day; and the exact sheets of the grid's look.
#include "Calendar/app/grid_render_settings.h"
#include "Calendar/app/month_grid_composer.h"
#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/lunar_day_texts.h"
#include "Calendar/core/skins.h"
#include "Calendar/core/task_manager.h"
#include "schedule_mode/progress_texts.h"
#include "schedule_mode/schedule_store.h"
#include "support/drawn_mark.h"
#include "support/temp_data_dir.h"

#include <QLabel>

#include <ctime>

#include <gtest/gtest.h>

namespace brindle {
namespace {

struct GridFixture : ::testing::Test {
    test::TempDataDir data_;
    TaskManager tasks_;
    HolidayManager holidays_;
    CustomFestivalManager festivals_;

    MonthGridContents compose(int year, int month, QDate today = QDate(2000, 1, 1))
    {
        return MonthGridComposer(tasks_, &holidays_, festivals_).compose(year, month, today);
    }
    static const DayCellContent& cell_of(const MonthGridContents& cells, const QDate& d)
    {
        for (const DayCellContent& c : cells)
            if (c.date == d)
                return c;
        throw std::runtime_error("date not in grid");
    }
};

TEST(MonthDatesGrid, FortyTwoDaysFromTheMondayOnOrBeforeTheFirst)
{
    const struct {
        int year, month;
        QDate first, last;
    } cases[] = {
        {2027, 2, QDate(2027, 2, 1), QDate(2027, 3, 14)}, // starts on a Monday
        {2025, 6, QDate(2025, 5, 26), QDate(2025, 7, 6)}, // starts on a Sunday
        {2025, 1, QDate(2024, 12, 30), QDate(2025, 2, 9)},
        {2026, 12, QDate(2026, 11, 30), QDate(2027, 1, 10)},
    };
    for (const auto& c : cases) {
        const MonthDateGrid g = MonthGridComposer::get_month_dates_grid(c.year, c.month);
        EXPECT_EQ(g[0][0], c.first) << c.year << "-" << c.month;
        EXPECT_EQ(g[5][6], c.last) << c.year << "-" << c.month;
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 7; ++col) {
                EXPECT_EQ(g[size_t(r)][size_t(col)], c.first.addDays(r * 7 + col));
                EXPECT_EQ(g[size_t(r)][size_t(col)].dayOfWeek(), col + 1);
            }
    }
}

TEST_F(GridFixture, OctoberTwentyTwentyFiveShowsItsDaysMarksAndFestivals)
{
    const MonthGridContents cells = compose(2025, 10, QDate(2025, 10, 15));
    const DayCellContent& first = cells[0];
    EXPECT_EQ(first.date, QDate(2025, 9, 29));
    EXPECT_FALSE(first.in_month);
    EXPECT_EQ(first.day_text, "29");

    const DayCellContent& national = cell_of(cells, QDate(2025, 10, 1));
    EXPECT_TRUE(national.in_month);
    EXPECT_EQ(national.day_text, "1");
    EXPECT_EQ(national.holiday_type, "休");
    EXPECT_EQ(national.festival_text, "国庆节");

    const DayCellContent& midautumn = cell_of(cells, QDate(2025, 10, 6));
    EXPECT_EQ(midautumn.lunar_text, "十五");
    EXPECT_EQ(midautumn.festival_text, "中秋节");

    EXPECT_EQ(cell_of(cells, QDate(2025, 10, 8)).festival_text, "寒露"); // solar term
    EXPECT_EQ(cell_of(cells, QDate(2025, 10, 11)).holiday_type, "班");   // make-up workday
    EXPECT_EQ(cell_of(cells, QDate(2025, 10, 21)).lunar_text, "九月");   // month name on day 1
    EXPECT_EQ(cell_of(cells, QDate(2025, 10, 29)).festival_text, "重阳节");
    EXPECT_EQ(cell_of(cells, QDate(2025, 10, 31)).festival_text, "万圣节");
    EXPECT_TRUE(cell_of(cells, QDate(2025, 10, 15)).is_today);
    EXPECT_FALSE(cell_of(cells, QDate(2025, 10, 16)).is_today);
    EXPECT_TRUE(cell_of(cells, QDate(2025, 10, 16)).holiday_type.isEmpty());
    EXPECT_FALSE(cell_of(cells, QDate(2025, 11, 9)).in_month);
}

TEST_F(GridFixture, LeapLunarMonthStartsWithTheNameOfTheMonthItRepeats)
{
    const MonthGridContents cells = compose(2025, 7);
    EXPECT_EQ(cell_of(cells, QDate(2025, 7, 25)).lunar_text, "六月"); // first day of the leap sixth month
    EXPECT_EQ(cell_of(cells, QDate(2025, 7, 26)).lunar_text, "初二");
}

TEST_F(GridFixture, FestivalLineCombinesTermBuiltInLunarAndCustomNames)
{
    // A solar term beats the Gregorian table, custom names follow one blank.
    festivals_.add_festival("家庭日", "solar", 12, 22);
    festivals_.add_festival("纪念日", "solar", 12, 22);
    festivals_.add_festival("自定", "solar", 12, 3);
    const MonthGridContents cells = compose(2026, 12);
    EXPECT_EQ(cell_of(cells, QDate(2026, 12, 22)).festival_text, "冬至 家庭日 纪念日");
    EXPECT_EQ(cell_of(cells, QDate(2026, 12, 3)).festival_text, "自定");
    EXPECT_EQ(cell_of(cells, QDate(2026, 12, 24)).festival_text, "平安夜");
    EXPECT_EQ(cell_of(cells, QDate(2026, 12, 7)).festival_text, "大雪");
    EXPECT_TRUE(cell_of(cells, QDate(2026, 12, 9)).festival_text.isEmpty());
    EXPECT_EQ(cell_of(cells, QDate(2026, 12, 9)).lunar_text, "十一月");
    // Custom festivals come only for the shown year: 3 January 2027 stays plain.
    festivals_.add_festival("新年聚会", "solar", 1, 3);
    EXPECT_TRUE(cell_of(compose(2026, 12), QDate(2027, 1, 3)).festival_text.isEmpty());
    EXPECT_EQ(cell_of(compose(2027, 1), QDate(2027, 1, 3)).festival_text, "新年聚会");
}

TEST_F(GridFixture, AtMostThreeTasksInStoredOrderWithTheirFirstEightCharacters)
{
    tasks_.add_task("第一件事情需要很多字来描述", "2026-12-10");
    tasks_.add_task("十个字的任务名称写完", "2026-12-12"); // ten characters: the first eight
    tasks_.add_task("二", "2026-12-10");
    tasks_.add_task("𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇𠀈", "2026-12-10"); // characters outside the BMP count once
    tasks_.add_task("第四件", "2026-12-10");
    tasks_.add_task("today task", "2026-12-11");
    tasks_.add_task("12345678", "2026-12-11"); // exactly eight: nothing cut
    tasks_.add_task("每周四", "2026-12-03", "repeat", "weekly", 3, "2026-12-31");
    const MonthGridContents cells = compose(2026, 12);
    EXPECT_EQ(cell_of(cells, QDate(2026, 12, 10)).task_lines,
              QStringList({"1.第一件事情需要很", "2.二", "3.𠀀𠀁𠀂𠀃𠀄𠀅𠀆𠀇"}));
    EXPECT_EQ(cell_of(cells, QDate(2026, 12, 11)).task_lines, QStringList({"1.today ta", "2.12345678"}));
    EXPECT_EQ(cell_of(cells, QDate(2026, 12, 12)).task_lines, QStringList({"1.十个字的任务名称"}));
    EXPECT_EQ(cell_of(cells, QDate(2026, 12, 17)).task_lines, QStringList({"1.每周四"}));
    EXPECT_TRUE(cell_of(cells, QDate(2026, 12, 18)).task_lines.isEmpty());
}

TEST_F(GridFixture, TimetableViewShowsCoursesInsteadOfFestivalAndTasks)
{
    tasks_.add_task("会议", "2026-12-25");
    const auto courses = [](int weekday) { return weekday == 4 ? QStringLiteral("数学 08:00-09:00") : QString(); };
    const MonthGridContents cells =
        MonthGridComposer(tasks_, &holidays_, festivals_).compose(2026, 12, QDate(2026, 12, 1), courses);
    const DayCellContent& friday = cell_of(cells, QDate(2026, 12, 25));
    EXPECT_TRUE(friday.timetable);
    EXPECT_EQ(friday.course_text, "数学 08:00-09:00");
    EXPECT_TRUE(friday.festival_text.isEmpty());
    EXPECT_TRUE(friday.task_lines.isEmpty());
    EXPECT_TRUE(cell_of(cells, QDate(2026, 12, 24)).course_text.isEmpty());
}

// Sets the process's time zone for as long as it lives.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray saved_;
    bool had_;
};

// Weekdays come from the grid's dates, never from instants: across the
// daylight-saving changes of March and October every week shows the same courses.
TEST_F(GridFixture, TimetableWeeksAcrossDaylightSavingChangesShowTheSameCourses)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    schedule_mode::ScheduleConfig cfg = schedule_mode::default_config();
    cfg["rows"][0]["name"] = "数学";
    cfg["rows"][0]["weekdays"]["0"] = Json::parse(R"([{"start": "00:00", "end": "00:45"}])");
    cfg["rows"][0]["weekdays"]["6"] = Json::parse(R"([{"start": "23:00", "end": "23:59"}])");
    cfg["rows"][1]["name"] = "英语";
    cfg["rows"][1]["weekdays"]["6"] = Json::parse(R"([{"start": "02:00", "end": "03:00"}])");
    cfg["rows"][1]["weekdays"]["2"] = Json::parse(R"([{"start": "02:30", "end": "03:30"}])");
    schedule_mode::save_config(cfg);
    const schedule_mode::ScheduleConfig stored = schedule_mode::load_config();
    const auto courses = [&](int weekday) { return schedule_mode::cell_text_for_date(stored, weekday); };
    const QString expected[7] = {
        "数学 00:00-00:45", "", "英语 02:30-03:30", "", "", "", "英语 02:00-03:00\n数学 23:00-23:59"};
    for (const int month : {3, 10}) {
        const MonthGridContents cells =
            MonthGridComposer(tasks_, &holidays_, festivals_).compose(2026, month, QDate(2026, month, 1), courses);
        for (const DayCellContent& cell : cells)
            EXPECT_EQ(cell.course_text, expected[cell.date.dayOfWeek() - 1])
                << cell.date.toString(Qt::ISODate).toStdString();
    }
}

TEST_F(GridFixture, WithoutTheLunarConverterNoLunarTextOrLunarFestival)
{
    set_has_zh_date(false);
    const MonthGridContents cells = compose(2025, 10);
    set_has_zh_date(true);
    EXPECT_TRUE(cell_of(cells, QDate(2025, 10, 6)).lunar_text.isEmpty());
    EXPECT_TRUE(cell_of(cells, QDate(2025, 10, 6)).festival_text.isEmpty());
    EXPECT_EQ(cell_of(cells, QDate(2025, 10, 1)).festival_text, "国庆节");
}

TEST_F(GridFixture, GridLookFollowsTheSettings)
{
    Config cfg;
    GridRenderSettings s = GridRenderSettings::from_config(cfg);
    EXPECT_EQ(s.border_text, "border: 1px solid #cccccc; border-radius: 10px;");
    EXPECT_EQ(s.hover_color, "rgba(255, 235, 59, 120)");
    EXPECT_EQ(s.cells_sheet(),
              "QFrame { background-color: rgba(255, 255, 255, 255); border: 1px solid #cccccc; border-radius: 10px; } "
              "QFrame:hover { background-color: rgba(255, 235, 59, 120); border: 1px solid #cccccc; } "
              "QFrame[today=\"true\"], QFrame[today=\"true\"] QFrame "
              "{ background-color: rgba(255, 235, 59, 255); border: 1px solid #cccccc; border-radius: 10px; } "
              "QFrame[today=\"true\"]:hover, QFrame[today=\"true\"] QFrame:hover "
              "{ background-color: rgba(255, 235, 59, 120); border: 1px solid #cccccc; border-radius: 10px; }");

    cfg.put("grid_width", 0);
    cfg.put("today_bg_alpha", 50);
    cfg.put("festival_font_weight", "bold");
    cfg.put("mark_size", nullptr);
    cfg.put("mark_font_family", "");
    cfg.put("mark_workday_bg_color", "");
    s = GridRenderSettings::from_config(cfg);
    EXPECT_EQ(s.border_text, "border: none; border-radius: 10px;");
    EXPECT_EQ(s.hover_color, "rgba(255, 235, 59, 70)");
    EXPECT_TRUE(s.cells_sheet().contains("QFrame:hover { background-color: rgba(255, 235, 59, 70); "
                                         "border: 1px solid #cccccc; }"));
    EXPECT_TRUE(s.cells_sheet().endsWith("{ background-color: rgba(255, 235, 59, 70); "
                                         "border: none; border-radius: 10px; }"));
    EXPECT_EQ(s.festival.font.weight(), QFont::Bold);
    EXPECT_EQ(s.task.font.weight(), QFont::Normal);
    EXPECT_EQ(s.mark_size, 24);
    EXPECT_EQ(s.mark_font_family, "Microsoft YaHei");
    // An empty workday colour gives the default green, drawn as it is.
    EXPECT_TRUE(
        s.mark_sheet(QStringLiteral("班")).startsWith(QStringLiteral("background-color: rgba(76, 175, 80, 255);")));
    // A size the text cannot be drawn at gives the role's default size.
    cfg.put("current_month_font_size", -12);
    cfg.put("task_font_size", "big");
    s = GridRenderSettings::from_config(cfg);
    EXPECT_EQ(s.current_month.font.pointSize(), 12);
    EXPECT_EQ(s.task.font.pointSize(), 10);
}

// A mark's ground is drawn exactly as set; where its letter would read under
// 3:1 on it, the letter takes the colour that reads (white on the default
// green reads 2.8:1, black does). Read from the drawn pixels.
TEST(GridMarks, GroundsDrawnAsSetAndTheirLettersRead)
{
    struct Case {
        const char* type;
        const char* ground;
        const char* letter;
        const char* drawn_letter;
    };
    const Case cases[] = {
        {"班", "#4caf50", "#ffffff", "#000000"}, // the default green: white would read 2.8:1
        {"休", "#ff0000", "#ffffff", "#ffffff"}, // the default red: white reads 4.0:1 and stays
        {"班", "#ffff00", "#ffffff", "#000000"}, {"休", "#202060", "#101010", "#ffffff"},
        {"休", "#ffff00", "#0000ff", "#0000ff"}, // a letter that reads keeps the user's colour
    };
    for (const Case& c : cases) {
        Config cfg;
        cfg.put(std::string("mark_") + (QString::fromUtf8(c.type) == QStringLiteral("班") ? "workday" : "holiday")
                    + "_bg_color",
                c.ground);
        cfg.put("mark_text_color", c.letter);
        const GridRenderSettings s = GridRenderSettings::from_config(cfg);
        QLabel mark(QString::fromUtf8(c.type));
        mark.setAlignment(Qt::AlignCenter);
        mark.setFixedSize(s.mark_size, s.mark_size);
        mark.setStyleSheet(s.mark_sheet(QString::fromUtf8(c.type)));
        const test::DrawnMark drawn = test::drawn_mark(mark);
        EXPECT_EQ(drawn.ground.name().toStdString(), c.ground);
        EXPECT_EQ(drawn.letter.name().toStdString(), c.drawn_letter) << c.ground;
        EXPECT_GE(_contrast_ratio(drawn.letter, drawn.ground), 3.0) << c.ground;
    }
}

// In every built-in skin each day text reads at 3:1 on its cell as painted
// over any desktop, today's on today's fill; a skin's colour that reads is
// kept; the cells' and the window's grounds stay the skin's own. Only the
// glass skin's today fill, on which no text colour could read, is made
// denser and lighter, just enough to carry its texts and show as today.
TEST(GridTextColours, EverySkinsDayTextsReadOnTheirCells)
{
    for (const auto& [name, skin] : builtin_skins().items()) {
        Config cfg;
        for (const auto& [key, value] : skin.items())
            cfg.put(key, value);
        const GridRenderSettings s = GridRenderSettings::from_config(cfg);
        const auto skin_ground = [&skin = skin](const char* colour, const char* alpha) {
            QColor c(QString::fromStdString(skin[colour].get<std::string>()));
            c.setAlpha(skin[alpha].get<int>());
            return c;
        };
        EXPECT_EQ(s.window_ground, skin_ground("window_bg_color", "window_alpha")) << name;
        EXPECT_EQ(s.calendar_bg, skin_ground("calendar_bg_color", "calendar_bg_alpha")) << name;
        const QColor day = _stacked_over(s.calendar_bg, s.window_ground);
        const QColor today = _stacked_over(s.today_bg, s.window_ground);
        if (name != "水晶皮肤") {
            EXPECT_EQ(s.today_bg, skin_ground("today_bg_color", "today_bg_alpha")) << name;
        } else {
            for (const QColor desktop : {QColor(0, 0, 0), QColor(255, 255, 255)})
                EXPECT_GE(_contrast_ratio(_composed_over(today, desktop), _composed_over(day, desktop)), 3.0)
                    << desktop.name().toStdString();
            EXPECT_NE(s.today_bg, skin_ground("today_bg_color", "today_bg_alpha"));
        }
        const std::pair<const TextRole*, const char*> roles[] = {{&s.current_month, "current_month"},
                                                                 {&s.other_month, "other_month"},
                                                                 {&s.festival, "festival"},
                                                                 {&s.task, "task"}};
        for (const auto& [role, key] : roles) {
            const QColor skin_colour(QString::fromStdString(skin[std::string(key) + "_text_color"].get<std::string>()));
            EXPECT_GE(_worst_contrast_over_desktops(role->color, day), 3.0) << name << " " << key;
            EXPECT_GE(_worst_contrast_over_desktops(role->today_color, today), 3.0) << name << " " << key;
            if (_worst_contrast_over_desktops(skin_colour, day) >= 3.0)
                EXPECT_EQ(role->color.name(), skin_colour.name()) << name << " " << key;
        }
    }
    // The dark skin's day colours read as they are and are kept.
    Config dark;
    for (const auto& [key, value] : builtin_skins().at("暗黑皮肤").items())
        dark.put(key, value);
    EXPECT_EQ(GridRenderSettings::from_config(dark).other_month.color.name(), "#aaaaaa");
}

} // namespace
} // namespace brindle

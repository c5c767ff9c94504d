// The reply parsers of the four holiday services on their own, including the
// limits of the tolerant walk and the check that keeps foreign data out.
#include <gtest/gtest.h>

#include "holiday_sources/holiday_reply_parsers.h"

namespace brindle::holiday_sources {
namespace {

Json marks(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    Json out = Json::object();
    for (const auto& [k, v] : entries)
        out[k] = v;
    return out;
}

TEST(TencentReply, MemberNamesDatesAndFlags)
{
    const QString body = R"({"code": 0, "holiday": {
        "10-01": {"holiday": true, "name": "国庆节"},
        "10-11": {"holiday": false, "date": "2026-10-11"},
        "10-02": {"holiday": 1},
        "10-03": {"holiday": "true"},
        "10-04": {"holiday": null},
        "10-05": "not an object",
        "10-06": {"date": "", "holiday": true},
        "10-07": {"date": "2026-10-05", "holiday": true}}})";
    EXPECT_EQ(parse_tencent_reply(body, 2026),
              marks({{"2026-10-01", "休"}, {"2026-10-11", "班"}, {"2026-10-06", "休"}, {"2026-10-05", "休"}}));
}

TEST(TencentReply, EmptyAndBrokenReplies)
{
    for (const char* empty : {"{}", "null", "[]", R"({"holiday": {}})", R"({"holiday": null})", R"({"code": 1})"})
        EXPECT_TRUE(parse_tencent_reply(empty, 2026).empty()) << empty;
    for (const char* broken : {"", "<html>", "[1]", R"({"holiday": [1]})", R"({"holiday": "x"})", "\"text\""})
        EXPECT_ANY_THROW(parse_tencent_reply(broken, 2026)) << broken;
}

TEST(HolidayCnReply, DatesAreCutAndShortOnesPassedOver)
{
    const QString body = R"({"year": 2026, "days": [
        {"name": "元旦", "date": "2026-01-01", "isOffDay": true},
        {"date": "2026-10-01T00:00:00", "isOffDay": true},
        {"date": "2026-1-1", "isOffDay": true},
        {"date": "2026-01-04", "isOffDay": false},
        {"date": "2026-01-05", "isOffDay": "false"},
        {"date": 20260106, "isOffDay": true},
        7]})";
    EXPECT_EQ(parse_holidaycn_reply(body), marks({{"2026-01-01", "休"}, {"2026-10-01", "休"}, {"2026-01-04", "班"}}));
    EXPECT_TRUE(parse_holidaycn_reply(R"({"days": []})").empty());
    EXPECT_TRUE(parse_holidaycn_reply("null").empty());
    EXPECT_ANY_THROW(parse_holidaycn_reply("[1, 2]"));
    EXPECT_ANY_THROW(parse_holidaycn_reply("not json"));
}

TEST(PortalWalk, ObjectsAnywhereInTheAnswer)
{
    const QString body = R"({"status": "0", "data": [{"holiday": [
        {"festival_date": "x", "holiday_date": "2026/10/01", "status": "1"},
        {"date": "10/01", "status": "1"},
        {"date": "2026-10-02", "isOffDay": null, "status": "1"},
        {"date": "2026-10-11", "status": 0},
        {"day": "2026-10-03", "offDay": "放假"},
        {"date": "2026-09-20", "is_holiday": "补班"},
        {"date": "2026-10-04", "holiday": 1.0},
        {"date": "10-05 整天", "status": "off"},
        {"date": "2026/10/07 星期三", "status": "off"},
        {"date": "2026-10-06", "status": "休"}]}]})";
    EXPECT_EQ(parse_baidu_reply(body, 2026),
              marks({{"2026-10-01", "休"},
                     {"2026-10-11", "班"},
                     {"2026-10-03", "休"},
                     {"2026-09-20", "班"},
                     {"2026-10-05 整天", "休"},
                     {"2026-10-07", "休"},
                     {"2026-10-06", "休"}}));
    // What is not a plain date of the year stays out of the result.
    EXPECT_EQ(checked_year_marks(parse_baidu_reply(body, 2026), 2026).size(), 6u);
    EXPECT_ANY_THROW(parse_baidu_reply("<html>", 2026));
}

TEST(PortalWalk, DepthAndListLimits)
{
    const Json day{{"date", "2026-10-01"}, {"status", "1"}};
    // Six levels of lists above the object: it sits at depth 6 and is read.
    Json at6 = day;
    for (int i = 0; i < 6; ++i)
        at6 = Json::array({at6});
    HolidayMap out = Json::object();
    _walk_baidu(at6, 2026, out);
    EXPECT_EQ(out.size(), 1u);

    Json at7 = Json::array({at6});
    out = Json::object();
    _walk_baidu(at7, 2026, out);
    EXPECT_TRUE(out.empty());

    Json list = Json::array();
    for (int i = 0; i < 400; ++i)
        list.push_back(Json{{"x", i}});
    list.push_back(day); // the 401st element
    out = Json::object();
    _walk_baidu(list, 2026, out);
    EXPECT_TRUE(out.empty());
    list[399] = day;
    _walk_baidu(list, 2026, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(PortalWalk, DeeplyNestedReplyIsRefusedBeforeParsing)
{
    const QString deep = QString("[").repeated(200000) + QString("]").repeated(200000);
    try {
        parse_baidu_reply(deep, 2026);
        FAIL() << "a reply nested 200000 deep was read";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "holiday reply nests deeper than 256 levels");
    }
    // At the limit the reply is still read.
    const QString at_limit = QString("[").repeated(256) + QString("]").repeated(256);
    EXPECT_TRUE(parse_baidu_reply(at_limit, 2026).empty());
}

TEST(NagerReply, EveryDatedElementIsADayOff)
{
    const QString body = R"([{"date": "2026-01-01", "localName": "元旦"},
        {"date": "2026-10-01", "types": ["Public"]}, {"date": 5}, "x", {"name": "no date"}])";
    EXPECT_EQ(parse_nager_reply(body), marks({{"2026-01-01", "休"}, {"2026-10-01", "休"}}));
    EXPECT_TRUE(parse_nager_reply(R"({"date": "2026-01-01"})").empty());
    EXPECT_TRUE(parse_nager_reply("null").empty());
    EXPECT_ANY_THROW(parse_nager_reply("]["));
}

TEST(CheckedYearMarks, OnlyRealDatesOfTheYearWithAMark)
{
    const Json in{{"2026-10-01", "休"},  {"2026-09-27", "班"},      {"2025-10-01", "休"}, {"2026-02-30", "休"},
                  {"2026-1-1", "休"},    {"2026-10-02", "holiday"}, {"2026-10-03", true}, {"../../etc", "休"},
                  {"2026-10-04x", "休"}, {"２０２６-10-05", "休"},  {"2026-13-01", "班"}, {"2026-10-06", "班"}};
    EXPECT_EQ(checked_year_marks(in, 2026), marks({{"2026-10-01", "休"}, {"2026-09-27", "班"}, {"2026-10-06", "班"}}));
    EXPECT_TRUE(checked_year_marks(Json::array({"2026-10-01"}), 2026).empty());
}

} // namespace
} // namespace brindle::holiday_sources

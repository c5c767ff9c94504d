// The festival manager's wording of a record's kind and date rule.
#include <gtest/gtest.h>

#include "Calendar/festivals/festival_rule_text.h"

namespace brindle {
namespace {

TEST(FestivalRuleText, KindAndRuleInWords)
{
    struct Case {
        Json record;
        const char* kind;
        const char* rule;
        bool complete;
    };
    const Case cases[] = {
        {Json{{"name", "a"}, {"type", "solar"}, {"month", 3}, {"day", 8}}, "公历", "3月8日", true},
        {Json{{"name", "a"}, {"type", "lunar"}, {"month", 8}, {"day", 15}, {"is_monthly", false}}, "农历", "8月15日",
         true},
        {Json{{"name", "a"}, {"type", "solar"}, {"month", 0}, {"day", 15}, {"is_monthly", true}}, "公历",
         "0月15日 (每月)", true},
        {Json{{"name", "a"},
              {"type", "weekday"},
              {"month", 0},
              {"week_of_month", 0},
              {"weekday", 4},
              {"is_weekly", true}},
         "浮动周次", "每周周五", true},
        {Json{{"name", "a"}, {"type", "weekday"}, {"month", 0}, {"week_of_month", 1}, {"weekday", 0}}, "浮动周次",
         "每月 第1周 周一", true},
        {Json{{"name", "a"},
              {"type", "weekday"},
              {"month", 5},
              {"week_of_month", 2},
              {"weekday", 6},
              {"is_weekly", false}},
         "浮动周次", "5月 第2周 周日", true},
        {Json{{"name", "a"}, {"type", "holiday"}, {"month", 5}, {"week_of_month", 2}, {"weekday", 6}}, "浮动周次",
         "5月 第2周 周日", true},
        // Damaged records still read, with "?" where a field is unusable.
        {Json{{"name", "a"}, {"type", "weekday"}, {"month", 5}, {"week_of_month", 2}, {"weekday", 9}}, "浮动周次",
         "5月 第2周 ?", false},
        {Json{{"name", "a"}, {"type", "solar"}, {"day", "8"}}, "公历", "?月?日", false},
        {Json{{"name", "a"}, {"type", "weekday"}, {"is_weekly", true}}, "浮动周次", "每周?", false},
        {Json{{"type", "solar"}, {"month", 1}, {"day", 1}}, "公历", "1月1日", false},
        {Json::array(), "浮动周次", "? 第?周 ?", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(festival_kind_text(c.record), c.kind) << c.record.dump();
        EXPECT_EQ(festival_rule_text(c.record), c.rule) << c.record.dump();
        EXPECT_EQ(festival_rule_complete(c.record), c.complete) << c.record.dump();
    }
}

} // namespace
} // namespace brindle

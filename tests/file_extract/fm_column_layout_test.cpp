// The grid's column widths: the 2:1 fit, manual mode and restored widths.
#include "file_extract/fm_column_layout.h"

#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(FmColumnLayout, AutomaticFitTable)
{
    struct Case {
        int header;
        int ncols;
        std::vector<int> want;
    };
    const Case cases[] = {
        {700, 5, {233, 117, 150, 100, 100}},     {1000, 5, {433, 217, 150, 100, 100}},
        {950, 5, {400, 200, 150, 100, 100}},     {400, 5, {66, 40, 150, 100, 100}},
        {700, 6, {153, 77, 150, 100, 100, 120}}, {0, 5, {}},
    };
    for (const Case& c : cases) {
        FmColumnLayout layout;
        EXPECT_EQ(layout.widths_for(c.header, c.ncols), c.want) << c.header;
    }
}

TEST(FmColumnLayout, ADragSwitchesToManualAndIsSaved)
{
    FmColumnLayout layout;
    layout.widths_for(700, 5);
    layout.user_resized(2, 200);
    EXPECT_TRUE(layout.user_sized());
    EXPECT_EQ(layout.persisted(5), (std::vector<int>{233, 117, 200, 100, 100}));
    EXPECT_EQ(layout.widths_for(1400, 5), (std::vector<int>{233, 117, 200, 100, 100}));
}

TEST(FmColumnLayout, RestoredValues)
{
    struct Case {
        Json saved;
        bool manual;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {Json::parse("[300, 0, 150, 100, 100]"), true, {300, 120, 150, 100, 100}},
        {Json::parse(R"([300, 0, 90, 70, "x"])"), true, {300, 120, 90, 70, 100}},
        {Json::parse(R"("text")"), true, {240, 120, 150, 100, 100}},
        {Json::parse(R"({"a": 1})"), true, {240, 120, 150, 100, 100}},
        {Json::parse("5"), false, {}},
        {Json::parse("[]"), false, {}},
        {Json(), false, {}},
    };
    for (const Case& c : cases) {
        FmColumnLayout layout;
        layout.restore(c.saved);
        EXPECT_EQ(layout.user_sized(), c.manual) << c.saved.dump();
        if (c.manual)
            EXPECT_EQ(layout.widths_for(700, 5), c.widths) << c.saved.dump();
    }
}

} // namespace
} // namespace brindle

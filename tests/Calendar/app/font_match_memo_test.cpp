// The process memo of fontconfig's searches answers exactly as fontconfig
// does, never across a change of configuration or fonts, from any thread.
#include "platform/font_match_memo.h"

#include <QFont>
#include <QFontMetrics>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace brindle {
namespace font_match_memo_test {

std::atomic<int> memo_test_match_calls{0};
std::atomic<int> memo_test_substitute_calls{0};

FcPattern* counted_library_match(FcConfig* config, FcPattern* p, FcResult* result)
{
    ++memo_test_match_calls;
    return FontMatchMemo::library_match()(config, p, result);
}

FcBool counted_library_substitute(FcConfig* config, FcPattern* p, FcMatchKind kind)
{
    ++memo_test_substitute_calls;
    return FontMatchMemo::library_substitute()(config, p, kind);
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

Pattern parsed(const char* text)
{
    return Pattern(FcNameParse(reinterpret_cast<const FcChar8*>(text)));
}

std::string text_of(const FcPattern* p)
{
    FcChar8* s = FcNameUnparse(const_cast<FcPattern*>(p));
    std::string text(reinterpret_cast<const char*>(s));
    std::free(s);
    return text;
}

std::string family_of(const FcPattern* p)
{
    FcChar8* family = nullptr;
    return FcPatternGetString(p, FC_FAMILY, 0, &family) == FcResultMatch ? reinterpret_cast<const char*>(family)
                                                                          : std::string();
}

// Every object's bindings in order ('s'trong, 'w'eak, 'S'ame), which neither
// FcPatternEqual nor the printed form shows.
std::string bindings_of(const FcPattern* p)
{
    std::string out;
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    for (bool more = FcPatternIterIsValid(p, &it); more; more = FcPatternIterNext(p, &it)) {
        const char* object = FcPatternIterGetObject(p, &it);
        out.append(object).push_back(':');
        FcValue v;
        FcValueBinding binding;
        for (int i = 0; FcPatternGetWithBinding(p, object, i, &v, &binding) == FcResultMatch; ++i)
            out.push_back(binding == FcValueBindingStrong ? 's' : binding == FcValueBindingWeak ? 'w' : 'S');
        out.push_back(' ');
    }
    return out;
}

// What Qt asks: a family alone (the fallback fonts' character sets), and a
// font file at a pixel size before its engine's render settings.
const char* const kMemoTestQuestions[] = {
    "DejaVu Sans",
    "Noto Sans CJK SC",
    "Noto Color Emoji",
    "No Such Family Anywhere",
    "Monospace:weight=200",
    "sans-serif:lang=zh-cn:pixelsize=16",
    "Noto Sans CJK JP:pixelsize=13:file=/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc:index=0",
    "DejaVu Sans:pixelsize=16:slant=100:antialias=False",
};

TEST(FontMatchMemo, MatchesAsFontconfigDoesAndAsksItOncePerQuestion)
{
    FontMatchMemo memo(counted_library_match, counted_library_substitute, 64);
    memo_test_match_calls = 0;
    for (const char* question : kMemoTestQuestions) {
        const Pattern request = parsed(question);
        FcResult expected_result;
        const Pattern expected(FontMatchMemo::library_match()(nullptr, request.get(), &expected_result));
        ASSERT_TRUE(expected) << question;
        for (int round = 0; round < 2; ++round) {
            FcResult result = FcResultNoId;
            const Pattern answer(memo.match(nullptr, request.get(), &result));
            ASSERT_TRUE(answer) << question;
            EXPECT_EQ(result, expected_result) << question;
            EXPECT_TRUE(FcPatternEqual(answer.get(), expected.get())) << question << " round " << round;
            // The caller owns its answer: changing it leaves the memo's alone.
            FcPatternDel(answer.get(), FC_FAMILY);
        }
    }
    EXPECT_EQ(memo_test_match_calls, static_cast<int>(std::size(kMemoTestQuestions)));
    EXPECT_EQ(memo.size(), std::size(kMemoTestQuestions));
}

// A weakly bound family weighs less in the search than a strong one: the two
// questions print alike and are still two questions.
TEST(FontMatchMemo, BindingsMakeADifferentQuestion)
{
    FontMatchMemo memo(counted_library_match, counted_library_substitute, 64);
    memo_test_match_calls = 0;
    const Pattern strong = parsed("Noto Color Emoji");
    const Pattern weak(FcPatternCreate());
    FcValue family;
    family.type = FcTypeString;
    family.u.s = reinterpret_cast<const FcChar8*>("Noto Color Emoji");
    FcPatternAddWeak(weak.get(), FC_FAMILY, family, FcTrue);
    ASSERT_EQ(text_of(strong.get()), text_of(weak.get()));

    FcResult result;
    Pattern(memo.match(nullptr, strong.get(), &result));
    const Pattern answer(memo.match(nullptr, weak.get(), &result));
    FcResult expected_result;
    const Pattern expected(FontMatchMemo::library_match()(nullptr, weak.get(), &expected_result));
    EXPECT_EQ(memo_test_match_calls, 2);
    EXPECT_TRUE(FcPatternEqual(answer.get(), expected.get()));
}

// The substituted pattern written back from the memo is the one fontconfig
// leaves, value for value and binding for binding: the search that follows
// finds the same font with the same render settings.
TEST(FontMatchMemo, SubstitutesInPlaceAsFontconfigDoes)
{
    FontMatchMemo memo(counted_library_match, counted_library_substitute, 64);
    memo_test_substitute_calls = 0;
    for (const char* question : kMemoTestQuestions) {
        const Pattern expected = parsed(question);
        ASSERT_TRUE(FontMatchMemo::library_substitute()(nullptr, expected.get(), FcMatchPattern));
        for (int round = 0; round < 2; ++round) {
            const Pattern p = parsed(question);
            ASSERT_TRUE(memo.substitute(nullptr, p.get(), FcMatchPattern));
            EXPECT_TRUE(FcPatternEqual(p.get(), expected.get())) << question << " round " << round;
            EXPECT_EQ(text_of(p.get()), text_of(expected.get())) << question;
            EXPECT_EQ(bindings_of(p.get()), bindings_of(expected.get())) << question;

            FcDefaultSubstitute(p.get());
            const Pattern expected_done(FcPatternDuplicate(expected.get()));
            FcDefaultSubstitute(expected_done.get());
            FcResult r1;
            FcResult r2;
            const Pattern found(FontMatchMemo::library_match()(nullptr, p.get(), &r1));
            const Pattern expected_found(FontMatchMemo::library_match()(nullptr, expected_done.get(), &r2));
            ASSERT_TRUE(found && expected_found) << question;
            EXPECT_TRUE(FcPatternEqual(found.get(), expected_found.get())) << question;
        }
    }
    EXPECT_EQ(memo_test_substitute_calls, static_cast<int>(std::size(kMemoTestQuestions)));
}

struct ConfigDeleter {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

// A configuration of its own with one font file, then a second one added to
// it: the memo answers for the fonts the configuration holds now.
TEST(FontMatchMemo, AChangedConfigurationOrFontSetGetsFreshAnswers)
{
    const char* const cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
    const char* const emoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
    std::unique_ptr<FcConfig, ConfigDeleter> first(FcConfigCreate());
    std::unique_ptr<FcConfig, ConfigDeleter> second(FcConfigCreate());
    ASSERT_TRUE(FcConfigAppFontAddFile(first.get(), reinterpret_cast<const FcChar8*>(cjk)));
    ASSERT_TRUE(FcConfigAppFontAddFile(second.get(), reinterpret_cast<const FcChar8*>(emoji)));

    FontMatchMemo memo(counted_library_match, counted_library_substitute, 64);
    const Pattern request = parsed("Noto Color Emoji");
    FcResult result;
    const auto family_for = [&](FcConfig* config) {
        const Pattern answer(memo.match(config, request.get(), &result));
        return answer ? family_of(answer.get()) : std::string("(none)");
    };
    EXPECT_NE(family_for(first.get()), "Noto Color Emoji");
    EXPECT_EQ(family_for(second.get()), "Noto Color Emoji");
    EXPECT_NE(family_for(first.get()), "Noto Color Emoji");

    ASSERT_TRUE(FcConfigAppFontAddFile(first.get(), reinterpret_cast<const FcChar8*>(emoji)));
    EXPECT_EQ(family_for(first.get()), "Noto Color Emoji");
}

TEST(FontMatchMemo, KeepsAtMostItsCapacityForgettingTheOldest)
{
    FontMatchMemo memo(counted_library_match, counted_library_substitute, 3);
    memo_test_match_calls = 0;
    FcResult result;
    for (int i = 0; i < 5; ++i)
        Pattern(memo.match(nullptr, parsed(kMemoTestQuestions[i]).get(), &result));
    EXPECT_EQ(memo.size(), 3u);
    Pattern(memo.match(nullptr, parsed(kMemoTestQuestions[4]).get(), &result));
    EXPECT_EQ(memo_test_match_calls, 5);
    Pattern(memo.match(nullptr, parsed(kMemoTestQuestions[0]).get(), &result));
    EXPECT_EQ(memo_test_match_calls, 6);
}

// Two threads ask the same questions at once through a memo small enough to
// forget answers while the other thread reads them.
TEST(FontMatchMemo, TwoThreadsAskingAtOnceGetFontconfigsAnswers)
{
    std::vector<Pattern> expected_matches;
    std::vector<Pattern> expected_substitutions;
    for (const char* question : kMemoTestQuestions) {
        FcResult result;
        expected_matches.emplace_back(FontMatchMemo::library_match()(nullptr, parsed(question).get(), &result));
        expected_substitutions.push_back(parsed(question));
        FontMatchMemo::library_substitute()(nullptr, expected_substitutions.back().get(), FcMatchPattern);
    }
    FontMatchMemo memo(FontMatchMemo::library_match(), FontMatchMemo::library_substitute(), 5);
    std::atomic<int> wrong{0};
    const auto ask = [&](int offset) {
        for (int i = 0; i < 120; ++i) {
            const std::size_t q = (i + offset) % std::size(kMemoTestQuestions);
            const Pattern p = parsed(kMemoTestQuestions[q]);
            FcResult result;
            const Pattern answer(memo.match(nullptr, p.get(), &result));
            if (!answer || !FcPatternEqual(answer.get(), expected_matches[q].get()))
                ++wrong;
            if (!memo.substitute(nullptr, p.get(), FcMatchPattern) ||
                !FcPatternEqual(p.get(), expected_substitutions[q].get()))
                ++wrong;
        }
    };
    std::thread other(ask, 3);
    ask(0);
    other.join();
    EXPECT_EQ(wrong, 0);
}

// The program's own definitions take Qt's searches: the fallback search for
// a family no other test names leaves its question in the process memo.
TEST(FontMatchMemo, QtsSearchesGoThroughTheProcessMemo)
{
    const std::size_t before = FontMatchMemo::process_memo().searches();
    EXPECT_GT(QFontMetrics(QFont(QStringLiteral("Font Match Memo Test Family"), 13)).height(), 0);
    EXPECT_GT(FontMatchMemo::process_memo().searches(), before);
}

} // namespace font_match_memo_test
} // namespace brindle

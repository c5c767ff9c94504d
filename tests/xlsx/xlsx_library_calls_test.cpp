#include "xlsx/xlsx_library_calls.h"

#include <gtest/gtest.h>

#include <cstring>

namespace brindle {
namespace {

struct LibcCalls {
    decltype(&::strlen) strlen = nullptr;
    decltype(&::strlen) absent = nullptr;
};

TEST(XlsxLibraryCalls, NamesTheMissingLibraryOrItsFirstMissingEntryPoint)
{
    const auto bound = load_xlsx_library_calls<LibcCalls>("libc.so.6", [](auto bind, LibcCalls& c) {
        bind("strlen", &c.strlen);
    });
    EXPECT_TRUE(bound.missing.isEmpty());
    ASSERT_NE(bound.calls.strlen, nullptr);
    EXPECT_EQ(bound.calls.strlen("四个字"), std::strlen("四个字"));

    const auto lacking = load_xlsx_library_calls<LibcCalls>("libc.so.6", [](auto bind, LibcCalls& c) {
        bind("strlen", &c.strlen);
        bind("brindle_no_such_call", &c.absent);
        bind("brindle_nor_this_one", &c.absent);
    });
    EXPECT_EQ(lacking.missing, QStringLiteral("libc.so.6: brindle_no_such_call"));
    EXPECT_EQ(lacking.calls.absent, nullptr);

    const auto absent = load_xlsx_library_calls<LibcCalls>("libbrindle-absent.so.9", [](auto bind, LibcCalls& c) {
        bind("strlen", &c.strlen);
    });
    EXPECT_EQ(absent.missing, QStringLiteral("libbrindle-absent.so.9"));
    EXPECT_EQ(absent.calls.strlen, nullptr);
}

} // namespace
} // namespace brindle

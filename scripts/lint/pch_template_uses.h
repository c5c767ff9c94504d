// Compiled at the end of each of the lint's precompiled headers, never into
// the build (parse_checks.py): the JSON library's templates for the program's
// JSON type, with the arguments most sources give them, and gtest's
// comparisons and printing of it and of standard values (in the tests'
// header, which holds gtest; values the tests print their own way, such as
// QString, are left alone), instantiated once there instead of again in
// each of the ~1,000 sources the lint parses alone; they were most of the
// parse of a source that reads JSON. Only the libraries' own templates are
// instantiated and no name a source could use is declared, so what a source
// must include for itself stays what it was.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace brindle_lint_pch {

inline void json_uses(nlohmann::ordered_json& out, const nlohmann::ordered_json& in, const std::string& text)
{
    using Json = nlohmann::ordered_json;
    out = Json::object();
    out["a"] = 1;
    out["b"] = "text";
    out["c"] = text;
    out["d"] = true;
    out["e"] = 1.5;
    out["f"] = Json::array();
    out["g"] = static_cast<long long>(1);
    out["h"] = static_cast<std::int64_t>(1);
    out["i"] = 1U;
    out["j"] = in;
    out[text] = nullptr;
    out = Json{{"k", 1}, {"s", "v"}, {"t", text}};
    out = Json::array({1, 2});
    out.push_back(1);
    out.push_back(in);
    out.push_back(text);
    out.emplace_back("x");
    out.erase("a");
    out.erase(text);
    out.update(in);
    (void)in.value("a", 0);
    (void)in.value("b", std::string());
    (void)in.value("c", text);
    (void)in.value("d", false);
    (void)in.value("e", 0.0);
    (void)in.value("f", static_cast<long long>(0));
    (void)in.value("g", Json());
    (void)in.contains("a");
    (void)in.contains(text);
    (void)in.get<std::string>();
    (void)in.get<int>();
    (void)in.get<double>();
    (void)in.get<bool>();
    (void)in.get<long long>();
    (void)in.get<std::int64_t>();
    (void)in.get<unsigned long long>();
    (void)in.get_ref<const std::string&>();
    (void)in.at("a");
    (void)in.at(text);
    (void)in.at(0);
    (void)in["a"];
    (void)in[text];
    (void)in[0];
    (void)in.find("a");
    (void)in.find(text);
    (void)in.count("a");
    (void)in.size();
    (void)in.empty();
    (void)in.dump();
    (void)in.dump(2);
    (void)(in == out);
    (void)(in != out);
    (void)(in == 1);
    (void)(in == text);
    (void)Json::parse(text);
    (void)Json::parse(text, nullptr, false);
    (void)Json::parse(text.data(), text.data() + text.size());
    for (const auto& item : in.items())
        (void)item.key();
    for (const auto& [key, value] : in.items())
        (void)(key.empty() || value.is_null());
    for (const auto& value : in)
        (void)value.is_string();
}

} // namespace brindle_lint_pch

// The instances json_instances.cpp makes, declared as Calendar/core/
// json_instances.h declares them but without its names: in a source that
// includes that header (through json_io.h, some 400 of them) its declarations
// are then repeats, which clang skips, instead of walking every member of the
// JSON classes again (a twentieth of such a source's parse).
extern template class nlohmann::basic_json<nlohmann::ordered_map>;
extern template class nlohmann::detail::serializer<nlohmann::ordered_json>;
extern template class nlohmann::detail::lexer<nlohmann::ordered_json,
                                              nlohmann::detail::iterator_input_adapter<const char*>>;
extern template class nlohmann::detail::lexer<nlohmann::ordered_json,
                                              nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
extern template class nlohmann::detail::parser<nlohmann::ordered_json,
                                               nlohmann::detail::iterator_input_adapter<const char*>>;
extern template class nlohmann::detail::parser<nlohmann::ordered_json,
                                               nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
extern template class nlohmann::detail::json_sax_dom_parser<nlohmann::ordered_json>;
extern template class nlohmann::detail::json_sax_dom_callback_parser<nlohmann::ordered_json>;

#ifdef GOOGLETEST_INCLUDE_GTEST_GTEST_H_
namespace brindle_lint_pch {

inline void test_uses(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b, const std::string& text)
{
    EXPECT_EQ(a, b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(a, text);
    EXPECT_EQ(a, "text");
    ASSERT_EQ(a, b);
    EXPECT_EQ(text, "text");
    EXPECT_EQ(text, text);
    EXPECT_EQ(text.size(), 1U);
    EXPECT_EQ(1, 1);
    EXPECT_EQ(1.0, 1.0);
    EXPECT_DOUBLE_EQ(1.0, 1.0);
    EXPECT_TRUE(text.empty());
    ASSERT_TRUE(text.empty());
    (void)::testing::PrintToString(a);
}

} // namespace brindle_lint_pch
#endif

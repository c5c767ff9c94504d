// Wraps the system's <nlohmann/json.hpp> for every target (an include folder
// searched before the system's).
//
// The library defines a "..."_json literal whose body parses text into the
// std::map flavour of its JSON type. The body is an ordinary inline function,
// so every file that includes the library instantiated that type, its parser
// and its lexer - about half a second of compile time per file - although the
// program only uses the insertion-ordered flavour and no literal. The macro
// below turns the literal into a deleted declaration and the body that follows
// it into an unused template, which is never instantiated. The macro is gone
// again once the library has been read.
#ifndef BRINDLE_JSON_WRAPPER_HPP
#define BRINDLE_JSON_WRAPPER_HPP

#define _json(...)                                                                                 \
    _json(__VA_ARGS__) = delete;                                                                   \
    template <typename Chars>                                                                      \
    auto brindle_unused_json_literal_body(Chars s, std::size_t n)
#include_next <nlohmann/json.hpp>
#undef _json

#endif

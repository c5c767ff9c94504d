#include "caculator/calc_tokenizer.h"

#include "caculator/calc_error.h"

namespace brindle {

namespace calc_tokenizer_detail {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The whole UTF-8 character that starts at `i`, for the error message.
std::string char_at(const std::string& s, std::size_t i)
{
    std::size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0xF0)
        n = 4;
    else if (c >= 0xE0)
        n = 3;
    else if (c >= 0xC0)
        n = 2;
    return s.substr(i, n);
}

// Reads a number starting at `i` (a digit or a "." followed by a digit).
CalcToken read_number(const std::string& s, std::size_t& i)
{
    const std::size_t start = i;
    bool is_float = false;
    while (i < s.size() && is_digit(s[i]))
        ++i;
    if (i < s.size() && s[i] == '.') {
        is_float = true;
        ++i;
        while (i < s.size() && is_digit(s[i]))
            ++i;
    }
    if (i < s.size() && s[i] == 'e') {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j >= s.size() || !is_digit(s[j]))
            throw CalcError("malformed number");
        while (j < s.size() && is_digit(s[j]))
            ++j;
        i = j;
        is_float = true;
    }
    CalcToken t;
    t.text = s.substr(start, i - start);
    t.kind = is_float ? CalcToken::Kind::Float : CalcToken::Kind::Int;
    if (!is_float && t.text.size() > 1 && t.text[0] == '0' && t.text.find_first_not_of('0') != std::string::npos)
        throw CalcError("leading zero in an integer");
    return t;
}

} // namespace calc_tokenizer_detail

std::vector<CalcToken> calc_tokenize(const std::string& s)
{
    using namespace calc_tokenizer_detail;
    std::vector<CalcToken> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (is_digit(c) || (c == '.' && i + 1 < s.size() && is_digit(s[i + 1]))) {
            out.push_back(read_number(s, i));
        } else if (is_letter(c)) {
            const std::size_t start = i;
            while (i < s.size() && (is_letter(s[i]) || is_digit(s[i])))
                ++i;
            out.push_back({CalcToken::Kind::Name, s.substr(start, i - start)});
        } else if ((c == '*' || c == '/') && i + 1 < s.size() && s[i + 1] == c) {
            out.push_back({CalcToken::Kind::Op, std::string(2, c)});
            i += 2;
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')' || c == ',') {
            out.push_back({CalcToken::Kind::Op, std::string(1, c)});
            ++i;
        } else {
            throw CalcError("非法输入: " + char_at(s, i));
        }
    }
    out.push_back({CalcToken::Kind::End, {}});
    return out;
}

} // namespace brindle

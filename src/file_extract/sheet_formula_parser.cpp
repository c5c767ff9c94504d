#include "file_extract/sheet_formula_parser.h"

#include "file_extract/sheet_text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace brindle {

namespace {

struct SheetToken {
    enum class Kind { Number, Text, Ref, Range, Word, Op, End };
    Kind kind = Kind::End;
    QString text; // text value, word, operator
    SheetNode node;
};

struct SheetParseFail { };

bool sheet_parse_is_letter(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

bool sheet_parse_is_ascii_digit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// Column of upper- or lower-case letters, bijective base 26, zero-based.
std::int64_t sheet_parse_column(std::u32string_view letters)
{
    if (letters.size() > std::size_t(SheetFormulaParser::kMaxRefLetters))
        return SheetFormulaParser::kOutside;
    std::int64_t col = 0;
    for (char32_t c : letters) {
        const char32_t up = (c >= U'a' && c <= U'z') ? c - 32 : c;
        col = col * 26 + std::int64_t(up - U'A' + 1);
    }
    return col - 1;
}

std::int64_t sheet_parse_row(std::u32string_view digits)
{
    if (digits.size() > std::size_t(SheetFormulaParser::kMaxRefDigits))
        return SheetFormulaParser::kOutside;
    std::int64_t row = 0;
    for (char32_t c : digits)
        row = row * 10 + sheet_digit_value(c);
    return row - 1;
}

class SheetTokenizer {
public:
    explicit SheetTokenizer(QStringView formula)
    {
        s_.resize(std::size_t(formula.size()));
        std::size_t n = 0;
        for (qsizetype k = 0; k < formula.size(); ++k) {
            const QChar ch = formula[k];
            if (ch.isHighSurrogate() && k + 1 < formula.size() && formula[k + 1].isLowSurrogate()) {
                s_[n++] = QChar::surrogateToUcs4(ch, formula[k + 1]);
                ++k;
            } else {
                s_[n++] = ch.unicode();
            }
        }
        s_.resize(n);
        auto blank = [](char32_t c) { return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n'; };
        first_ = 0;
        while (first_ < s_.size() && blank(s_[first_]))
            ++first_;
        last_ = s_.size();
        while (last_ > first_ && blank(s_[last_ - 1]))
            --last_;
    }

    std::vector<SheetToken> run()
    {
        std::vector<SheetToken> out;
        out.reserve(s_.size() / 2 + 2);
        int depth = 0;
        std::size_t i = 0;
        while (true) {
            while (i < s_.size()) {
                const char32_t c = s_[i];
                const bool line_break = c == U'\r' || c == U'\n';
                if (c == U' ' || c == U'\t' || (line_break && (depth > 0 || i < first_ || i >= last_)))
                    ++i;
                else
                    break;
            }
            if (i >= s_.size())
                break;
            const char32_t c = s_[i];
            if (c == U'"') {
                std::size_t j = i + 1;
                while (j < s_.size() && s_[j] != U'"' && s_[j] != U'\n' && s_[j] != U'\r')
                    ++j;
                if (j >= s_.size() || s_[j] != U'"')
                    throw SheetParseFail{};
                const QString piece = QString::fromUcs4(s_.data() + i + 1, qsizetype(j - i - 1));
                if (!out.empty() && out.back().kind == SheetToken::Kind::Text)
                    out.back().text += piece;
                else
                    out.push_back({SheetToken::Kind::Text, piece, {}});
                i = j + 1;
            } else if (sheet_parse_is_letter(c)) {
                out.push_back(letters_token(i));
            } else if (sheet_parse_is_ascii_digit(c)
                       || (c == U'.' && i + 1 < s_.size() && sheet_parse_is_ascii_digit(s_[i + 1]))) {
                out.push_back(number_token(i));
            } else {
                // Static texts: an operator token costs no allocation.
                static const QString kOps[] = {QStringLiteral("**"), QStringLiteral("//"), QStringLiteral("=="),
                                               QStringLiteral("!="), QStringLiteral("<="), QStringLiteral(">="),
                                               QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("&"),
                                               QStringLiteral("*"),  QStringLiteral("/"),  QStringLiteral("%"),
                                               QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("("),
                                               QStringLiteral(")"),  QStringLiteral(",")};
                bool matched = false;
                for (const QString& op : kOps) {
                    const std::size_t len = std::size_t(op.size());
                    bool same = i + len <= s_.size();
                    for (std::size_t k = 0; same && k < len; ++k)
                        same = s_[i + k] == char32_t(op[qsizetype(k)].unicode());
                    if (same) {
                        out.push_back({SheetToken::Kind::Op, op, {}});
                        depth += (op[0] == u'(' && len == 1) ? 1 : (op[0] == u')' ? -1 : 0);
                        i += len;
                        matched = true;
                        break;
                    }
                }
                if (!matched)
                    throw SheetParseFail{};
            }
        }
        out.push_back({SheetToken::Kind::End, {}, {}});
        return out;
    }

private:
    // A reference (letters then digits), a range of two, or a word.
    SheetToken letters_token(std::size_t& i)
    {
        std::u32string_view letters;
        std::u32string_view digits;
        if (!take_ref(i, letters, digits)) {
            SheetToken word{SheetToken::Kind::Word, QString::fromUcs4(letters.data(), qsizetype(letters.size())), {}};
            return word;
        }
        SheetToken tok{SheetToken::Kind::Ref, {}, {}};
        tok.node.type = SheetNode::Type::Ref;
        tok.node.col = sheet_parse_column(letters);
        tok.node.row = sheet_parse_row(digits);
        if (i < s_.size() && s_[i] == U':') {
            ++i;
            std::u32string_view letters2;
            std::u32string_view digits2;
            if (i >= s_.size() || !sheet_parse_is_letter(s_[i]) || !take_ref(i, letters2, digits2))
                throw SheetParseFail{};
            tok.kind = SheetToken::Kind::Range;
            tok.node.type = SheetNode::Type::Range;
            tok.node.col2 = sheet_parse_column(letters2);
            tok.node.row2 = sheet_parse_row(digits2);
        }
        return tok;
    }

    // Views into the formula: valid while the tokenizer lives.
    bool take_ref(std::size_t& i, std::u32string_view& letters, std::u32string_view& digits)
    {
        const std::u32string_view all(s_);
        const std::size_t letters_at = i;
        while (i < s_.size() && sheet_parse_is_letter(s_[i]))
            ++i;
        letters = all.substr(letters_at, i - letters_at);
        const std::size_t digits_at = i;
        while (i < s_.size() && sheet_digit_value(s_[i]) >= 0)
            ++i;
        digits = all.substr(digits_at, i - digits_at);
        return !digits.empty();
    }

    SheetToken number_token(std::size_t& i)
    {
        std::string ascii;
        std::size_t int_digits = 0;
        while (i < s_.size() && sheet_parse_is_ascii_digit(s_[i])) {
            ascii.push_back(char(s_[i++]));
            ++int_digits;
        }
        bool decimal = false;
        if (i < s_.size() && s_[i] == U'.') {
            decimal = true;
            ascii.push_back('.');
            ++i;
            while (i < s_.size() && sheet_parse_is_ascii_digit(s_[i]))
                ascii.push_back(char(s_[i++]));
        }
        if (i + 2 < s_.size() && (s_[i] == U'e' || s_[i] == U'E') && (s_[i + 1] == U'+' || s_[i + 1] == U'-')
            && sheet_parse_is_ascii_digit(s_[i + 2])) {
            decimal = true;
            ascii.push_back('e');
            ascii.push_back(char(s_[i + 1]));
            i += 2;
            while (i < s_.size() && sheet_parse_is_ascii_digit(s_[i]))
                ascii.push_back(char(s_[i++]));
        }
        SheetToken tok{SheetToken::Kind::Number, {}, {}};
        if (decimal) {
            tok.node.type = SheetNode::Type::Decimal;
            tok.node.decimal = sheet_ascii_to_double(ascii);
            return tok;
        }
        if (int_digits > 1 && ascii[0] == '0' && ascii.find_first_not_of('0') != std::string::npos)
            throw SheetParseFail{};
        tok.node.type = SheetNode::Type::Whole;
        for (char d : ascii) {
            if (__builtin_mul_overflow(tok.node.whole, 10, &tok.node.whole)
                || __builtin_add_overflow(tok.node.whole, d - '0', &tok.node.whole)) {
                tok.node.whole_overflow = true;
                break;
            }
        }
        return tok;
    }

    std::u32string s_;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
};

class SheetGrammar {
public:
    explicit SheetGrammar(std::vector<SheetToken> tokens) : toks_(std::move(tokens))
    {
        tree_.nodes.reserve(toks_.size());
    }

    SheetFormulaTree formula()
    {
        if (peek().kind == SheetToken::Kind::Range && ahead(1).kind == SheetToken::Kind::End) {
            tree_.root = add(toks_[pos_].node);
            return std::move(tree_);
        }
        tree_.root = compare();
        if (peek().kind != SheetToken::Kind::End)
            throw SheetParseFail{};
        return std::move(tree_);
    }

private:
    const SheetToken& peek() const { return toks_[pos_]; }
    // A token further on; the End token stands for everything past the last.
    const SheetToken& ahead(std::size_t k) const { return toks_[std::min(pos_ + k, toks_.size() - 1)]; }
    bool at_op(const char* op) const { return peek().kind == SheetToken::Kind::Op && peek().text == QLatin1String(op); }
    int add(SheetNode node)
    {
        tree_.nodes.push_back(std::move(node));
        return int(tree_.nodes.size()) - 1;
    }
    bool at_compare() const
    {
        return at_op("==") || at_op("!=") || at_op("<") || at_op("<=") || at_op(">") || at_op(">=");
    }
    void enter()
    {
        if (++depth_ > SheetFormulaParser::kMaxNesting)
            throw SheetParseFail{};
    }

    int compare()
    {
        enter();
        const int first = sum();
        if (!at_compare()) {
            --depth_;
            return first;
        }
        SheetNode chain;
        chain.type = SheetNode::Type::Compare;
        chain.kids.push_back(first);
        while (at_compare()) {
            chain.ops.push_back(toks_[pos_++].text);
            chain.kids.push_back(sum());
        }
        --depth_;
        return add(std::move(chain));
    }

    int sum()
    {
        int left = product();
        while (at_op("+") || at_op("-") || at_op("&")) {
            const QString op = toks_[pos_++].text;
            left = binary(op == u"&" ? QStringLiteral("+") : op, left, product());
        }
        return left;
    }

    int product()
    {
        int left = sign();
        while (at_op("*") || at_op("/") || at_op("//") || at_op("%")) {
            const QString op = toks_[pos_++].text;
            left = binary(op, left, sign());
        }
        return left;
    }

    int sign()
    {
        if (at_op("+") || at_op("-") || at_op("&")) {
            enter();
            SheetNode node;
            node.type = SheetNode::Type::Unary;
            node.op = toks_[pos_++].text == u"-" ? QStringLiteral("-") : QStringLiteral("+");
            node.kids.push_back(sign());
            --depth_;
            return add(std::move(node));
        }
        const int base = operand();
        if (!at_op("**"))
            return base;
        ++pos_;
        enter();
        const int exponent = sign();
        --depth_;
        return binary(QStringLiteral("**"), base, exponent);
    }

    int binary(const QString& op, int left, int right)
    {
        SheetNode node;
        node.type = SheetNode::Type::Binary;
        node.op = op;
        node.kids = {left, right};
        return add(std::move(node));
    }

    int operand()
    {
        const SheetToken& tok = peek();
        switch (tok.kind) {
        case SheetToken::Kind::Number:
        case SheetToken::Kind::Ref:
            ++pos_;
            return add(tok.node);
        case SheetToken::Kind::Text: {
            SheetNode node;
            node.type = SheetNode::Type::Text;
            node.text = tok.text;
            ++pos_;
            return add(std::move(node));
        }
        case SheetToken::Kind::Word: {
            SheetNode node;
            node.text = tok.text;
            ++pos_;
            if (!at_op("(")) {
                node.type = SheetNode::Type::Word;
                return add(std::move(node));
            }
            ++pos_;
            node.type = SheetNode::Type::Call;
            enter();
            if (at_op(")")) {
                ++pos_;
            } else {
                while (true) {
                    const SheetToken& next = ahead(1);
                    const bool closes = next.kind == SheetToken::Kind::Op && (next.text == u"," || next.text == u")");
                    if (peek().kind == SheetToken::Kind::Range && closes)
                        node.kids.push_back(add(toks_[pos_++].node));
                    else
                        node.kids.push_back(compare());
                    if (at_op(")")) {
                        ++pos_;
                        break;
                    }
                    if (!at_op(","))
                        throw SheetParseFail{};
                    ++pos_;
                }
            }
            --depth_;
            return add(std::move(node));
        }
        case SheetToken::Kind::Op:
            if (tok.text == u"(") {
                ++pos_;
                const int inner = compare();
                if (!at_op(")"))
                    throw SheetParseFail{};
                ++pos_;
                return inner;
            }
            throw SheetParseFail{};
        default:
            throw SheetParseFail{};
        }
    }

    std::vector<SheetToken> toks_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    SheetFormulaTree tree_;
};

} // namespace

std::optional<SheetFormulaTree> SheetFormulaParser::parse(QStringView formula)
{
    try {
        return SheetGrammar(SheetTokenizer(formula).run()).formula();
    } catch (const SheetParseFail&) {
        return std::nullopt;
    }
}

namespace {

// ASCII letters (at most kMaxRefLetters) then ASCII digits (at most
// kMaxRefDigits) from i; false, i unspecified, when the text has no such
// reference there.
bool sheet_parse_short_ref(QStringView s, qsizetype& i, std::int64_t& col, std::int64_t& row)
{
    // The counts are checked before any digit is read: an over-long run
    // would overflow the numbers long before it is rejected.
    const qsizetype letters_at = i;
    while (i < s.size() && sheet_parse_is_letter(s[i].unicode()))
        ++i;
    const qsizetype letters = i - letters_at;
    if (letters == 0 || letters > SheetFormulaParser::kMaxRefLetters)
        return false;
    col = 0;
    for (qsizetype k = letters_at; k < i; ++k) {
        const char16_t up = s[k].unicode() >= u'a' ? s[k].unicode() - 32 : s[k].unicode();
        col = col * 26 + std::int64_t(up - u'A' + 1);
    }
    const qsizetype digits_at = i;
    while (i < s.size() && sheet_parse_is_ascii_digit(s[i].unicode()))
        ++i;
    const qsizetype digits = i - digits_at;
    if (digits == 0 || digits > SheetFormulaParser::kMaxRefDigits)
        return false;
    row = 0;
    for (qsizetype k = digits_at; k < i; ++k)
        row = row * 10 + (s[k].unicode() - u'0');
    --col;
    --row;
    return true;
}

} // namespace

std::optional<SheetRefPair> SheetFormulaParser::parse_ref_pair(QStringView formula)
{
    SheetRefPair pair;
    qsizetype i = 0;
    if (!sheet_parse_short_ref(formula, i, pair.col1, pair.row1) || i >= formula.size())
        return std::nullopt;
    pair.op = formula[i].unicode();
    if (pair.op != u'+' && pair.op != u'-' && pair.op != u'*' && pair.op != u'/')
        return std::nullopt;
    ++i;
    if (!sheet_parse_short_ref(formula, i, pair.col2, pair.row2) || i != formula.size())
        return std::nullopt;
    return pair;
}

std::pair<std::int64_t, std::int64_t> SheetFormulaParser::_parse_ref(const QString& ref)
{
    const QList<uint> ucs = ref.toUcs4();
    std::u32string letters;
    std::u32string digits;
    for (uint c : ucs)
        (sheet_parse_is_letter(c) && digits.empty() ? letters : digits).push_back(char32_t(c));
    return {sheet_parse_column(letters), sheet_parse_row(digits)};
}

} // namespace brindle

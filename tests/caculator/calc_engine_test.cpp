#include "caculator/calc_error.h"
#include "caculator/calc_evaluate.h"
#include "caculator/calculator_session.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace brindle {
namespace {

QString eval_or_error(const QString& text)
{
    try {
        return calc_evaluate(text);
    } catch (const CalcError&) {
        return QStringLiteral("错误");
    }
}

TEST(CalcEvaluate, AgreesWithPythonOnGeneratedExpressions)
{
    QFile f(QStringLiteral(BRINDLE_SOURCE_DIR "/tests/caculator/calc_expressions.tsv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int rows = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> cols = line.split('\t');
        ASSERT_EQ(cols.size(), 2) << line.constData();
        const QString text = QString::fromUtf8(cols[0]);
        EXPECT_EQ(eval_or_error(text), QString::fromUtf8(cols[1])) << text.toStdString();
        ++rows;
    }
    EXPECT_GE(rows, 300);
}

// Floor division of floats is the floor of the exact quotient, also where
// dividing in floating point first lands on the neighbouring integer.
TEST(CalcEvaluate, FloatFloorDivisionIsTheFloorOfTheExactQuotient)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1e16//-3.0", "-3333333333333334"},
        {"1e16//3.0", "3333333333333333"},
        {"-1e16//3.0", "-3333333333333334"},
        {"7.5//2", "3"},
        {"-7.5//2", "-4"},
        {"1//0.1", "9"},
        {"0.0//-5.0", "0"},
        {"9007199254740993//2.0", "4503599627370496"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(eval_or_error(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
    EXPECT_EQ(eval_or_error(QStringLiteral("1//0.0")), QStringLiteral("错误"));
}

TEST(CalcEvaluate, NamesAndCharactersOutsideTheVocabularyNameThemselves)
{
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("exp(1)"), QStringLiteral("非法输入: exp")},
        {QStringLiteral("2&3"), QStringLiteral("非法输入: &")},
        {QStringLiteral("__import__"), QStringLiteral("非法输入: _")},
        {QStringLiteral("1，2"), QStringLiteral("非法输入: ，")},
    };
    for (const auto& [text, message] : cases) {
        try {
            calc_evaluate(text);
            ADD_FAILURE() << text.toStdString();
        } catch (const CalcError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), message);
        }
    }
}

TEST(CalcEvaluate, OversizedWorkFailsAtOnce)
{
    const QString nested = QString(10000, QLatin1Char('(')) + QLatin1Char('1') + QString(10000, QLatin1Char(')'));
    const QString deep_ok = QString(150, QLatin1Char('(')) + QLatin1Char('1') + QString(150, QLatin1Char(')'));
    const QString signs = QString(100000, QLatin1Char('-')) + QLatin1Char('1');
    const QString some_signs = QString(100, QLatin1Char('-')) + QLatin1Char('1');
    const QString long_literal = QString(5000, QLatin1Char('7'));
    EXPECT_EQ(eval_or_error(QStringLiteral("9**9**9")), QStringLiteral("错误"));
    EXPECT_EQ(eval_or_error(QStringLiteral("factorial(10**6)")), QStringLiteral("错误"));
    EXPECT_EQ(eval_or_error(QStringLiteral("factorial(100000)")), QStringLiteral("错误"));
    EXPECT_EQ(eval_or_error(nested), QStringLiteral("错误"));
    EXPECT_EQ(eval_or_error(signs), QStringLiteral("错误"));
    EXPECT_EQ(eval_or_error(long_literal), QStringLiteral("错误"));
    EXPECT_EQ(eval_or_error(QStringLiteral("2**20000*2**20000*2**20000*2**20000")), QStringLiteral("错误"));
    // Within the bounds the same shapes still work.
    EXPECT_EQ(eval_or_error(deep_ok), QStringLiteral("1"));
    EXPECT_EQ(eval_or_error(some_signs), QStringLiteral("1"));
    EXPECT_EQ(eval_or_error(QStringLiteral("2**4000//2**3999")), QStringLiteral("2"));
    EXPECT_EQ(eval_or_error(QStringLiteral("factorial(1000)//factorial(999)")), QStringLiteral("1000"));
    EXPECT_EQ(eval_or_error(QStringLiteral("(-1)**(10**30)")), QStringLiteral("1"));
}

// One key of the keypad or keyboard, by its label.
void press(CalculatorSession& s, const QString& key)
{
    static const QStringList ops = {QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("×"), QStringLiteral("÷")};
    if (key == QStringLiteral("π"))
        s._push_const(QStringLiteral("pi"));
    else if (key == QStringLiteral("e"))
        s._push_const(QStringLiteral("e"));
    else if (ops.contains(key))
        s._push(key, QStringLiteral("op"));
    else if (key == QStringLiteral("(") || key == QStringLiteral(")"))
        s._op_open(key);
    else if (key == QStringLiteral("C"))
        s._clear();
    else if (key == QStringLiteral("⌫"))
        s._backspace();
    else if (key == QStringLiteral("="))
        s._equals();
    else if (key == QStringLiteral("sin") || key == QStringLiteral("cos") || key == QStringLiteral("tan"))
        s._apply_mono(key);
    else if (key == QStringLiteral("logᵧX"))
        s._apply_binary(QStringLiteral("log"));
    else if (key == QStringLiteral("ʸ√X"))
        s._apply_binary(QStringLiteral("root"));
    else if (key == QStringLiteral("x^y"))
        s._apply_binary(QStringLiteral("pow"));
    else if (key == QStringLiteral("shift"))
        s.press_key(QString(), Qt::Key_Shift);
    else if (key.startsWith(QLatin1String("kb")))
        s.press_key(key.mid(2), 0);
    else
        s._push(key, QStringLiteral("dig"));
}

TEST(CalculatorSession, KeySequencesShowTheirResults)
{
    const QString all_31 = QStringLiteral("1267650600228229401496703205376");
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("0 5"), QStringLiteral("5")},
        {QStringLiteral("0 0"), QStringLiteral("0")},
        {QStringLiteral("0 ."), QStringLiteral("0.")},
        {QStringLiteral("0 ("), QStringLiteral("0(")},
        {QStringLiteral("0 ( ="), QStringLiteral("错误")},
        {QStringLiteral("1 + 0 5 ="), QStringLiteral("错误")},
        {QStringLiteral("1 + 0 0 ="), QStringLiteral("1")},
        {QStringLiteral(". 5 ="), QStringLiteral("0.5")},
        {QStringLiteral("5 . ="), QStringLiteral("5")},
        {QStringLiteral("1 . 5 . 2"), QStringLiteral("1.52")},
        {QStringLiteral("2 e 5 ="), QStringLiteral("200000")},
        {QStringLiteral("2 e ="), QStringLiteral("错误")},
        {QStringLiteral("e 2 ="), QStringLiteral("错误")},
        {QStringLiteral("2 π"), QStringLiteral("2pi")},
        {QStringLiteral("2 π ="), QStringLiteral("错误")},
        {QStringLiteral("7 ÷ ÷ 2 ="), QStringLiteral("3")},
        {QStringLiteral("2 × × 1 0 ="), QStringLiteral("1024")},
        {QStringLiteral("2 × × 1 0 0 ="), all_31},
        {QStringLiteral("6 ÷ 2 ="), QStringLiteral("3")},
        {QStringLiteral("0 . 1 + 0 . 2 ="), QStringLiteral("0.3")},
        {QStringLiteral("1 ÷ 3 ="), QStringLiteral("0.3333333333")},
        {QStringLiteral("9 0 cos"), QStringLiteral("6.123233996e-17")},
        {QStringLiteral("9 0 tan"), QStringLiteral("1.633123935e+16")},
        {QStringLiteral("3 0 sin"), QStringLiteral("0.5")},
        {QStringLiteral("4 5 tan"), QStringLiteral("1")},
        {QStringLiteral("8 logᵧX 2 ="), QStringLiteral("3")},
        {QStringLiteral("1 0 0 0 logᵧX 1 0 ="), QStringLiteral("3")},
        {QStringLiteral("8 logᵧX 1 ="), QStringLiteral("错误")},
        {QStringLiteral("0 logᵧX 2 ="), QStringLiteral("错误")},
        {QStringLiteral("2 7 ʸ√X 3 ="), QStringLiteral("3")},
        {QStringLiteral("- 8 ʸ√X 3 ="), QStringLiteral("(1.0000000000000002+1.7320508075688772j)")},
        {QStringLiteral("8 ʸ√X 0 ="), QStringLiteral("错误")},
        {QStringLiteral("2 x^y 3 + 1 ="), QStringLiteral("16")},
        {QStringLiteral("2 x^y ="), QStringLiteral("请输入 y，然后按 =")},
        {QStringLiteral("1 + 2 = + 1 ="), QStringLiteral("4")},
        {QStringLiteral("1 + 2 = 5"), QStringLiteral("5")},
        {QStringLiteral("1 + 2 = shift"), QStringLiteral("3")},
        {QStringLiteral("( ) ="), QStringLiteral("错误")},
        {QStringLiteral("6 ÷ 2 = ="), QStringLiteral("3")},
        {QStringLiteral("1 e 3 0 8 × 1 0 ="), QStringLiteral("错误")},
        {QStringLiteral("1 ÷ 1 e 9 9 9 ="), QStringLiteral("0")},
        {QStringLiteral("1 + 2 = ⌫"), QStringLiteral("0")},
        {QStringLiteral("π ⌫"), QStringLiteral("p")},
        {QStringLiteral("1 ÷ 0 = 5"), QStringLiteral("5")},
        {QStringLiteral("1 ÷ 0 = +"), QStringLiteral("+")},
        {QStringLiteral("1 ÷ 0 = sin"), QStringLiteral("错误")},
        {QStringLiteral("1 ÷ 0 = ="), QStringLiteral("错误")},
        {QStringLiteral("9 x^y 1 2 logᵧX"), QStringLiteral("请输入 y，然后按 =")},
        {QStringLiteral("2 x^y 3 0 sin ="), QStringLiteral("1.414213562")},
        {QStringLiteral("2 x^y 3 C 5 ="), QStringLiteral("5")},
        {QStringLiteral("kb7 kb* kb( kb1 kb+ kb2 kb) ="), QStringLiteral("21")},
        {QStringLiteral("1 + 2 = kb)"), QStringLiteral("3)")},
        {QStringLiteral("1 + 2 = )"), QStringLiteral(")")},
    };
    for (const auto& [keys, shown] : cases) {
        CalculatorSession s;
        for (const QString& key : keys.split(QLatin1Char(' ')))
            press(s, key);
        EXPECT_EQ(s.display(), shown) << keys.toStdString();
    }
}

TEST(CalculatorSession, PendingEntryFollowsTheTwoOperandRules)
{
    CalculatorSession s;
    press(s, QStringLiteral("9"));
    press(s, QStringLiteral("x^y"));
    press(s, QStringLiteral("1"));
    press(s, QStringLiteral("2"));
    press(s, QStringLiteral("logᵧX")); // y typed so far becomes the new x
    ASSERT_TRUE(s.pending().has_value());
    EXPECT_EQ(s.pending()->first, QStringLiteral("log"));
    EXPECT_EQ(s.pending()->second, QStringLiteral("12"));
    press(s, QStringLiteral("logᵧX")); // y empty: nothing changes
    EXPECT_EQ(s.pending()->second, QStringLiteral("12"));
    press(s, QStringLiteral("=")); // nothing typed: the entry stays
    EXPECT_TRUE(s.pending().has_value());
    press(s, QStringLiteral("1"));
    press(s, QStringLiteral("0"));
    press(s, QStringLiteral("="));
    EXPECT_FALSE(s.pending().has_value());
    EXPECT_EQ(s.display(), QStringLiteral("1.079181246"));
    EXPECT_TRUE(s.just_evaluated());
}

TEST(CalculatorSession, ErrorEmptiesTheExpression)
{
    QStringList direct;
    CalculatorSession s({}, [&](const QString& t) { direct << t; });
    press(s, QStringLiteral("1"));
    press(s, QStringLiteral("÷"));
    press(s, QStringLiteral("0"));
    press(s, QStringLiteral("="));
    EXPECT_EQ(direct, QStringList{QStringLiteral("错误")});
    EXPECT_TRUE(s.expr().isEmpty());
    EXPECT_TRUE(s.just_evaluated());
}

} // namespace
} // namespace brindle

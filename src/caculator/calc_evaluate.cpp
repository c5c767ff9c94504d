#include "caculator/calc_evaluate.h"

#include "caculator/calc_error.h"
#include "caculator/calc_limits.h"
#include "caculator/calc_parser.h"
#include "caculator/calc_result_text.h"
#include "caculator/calc_tokenizer.h"

namespace brindle {

QString calc_evaluate(const QString& raw)
{
    QString text = raw;
    text.replace(QChar(0x00D7), QLatin1Char('*'));
    text.replace(QChar(0x00F7), QLatin1Char('/'));
    text.replace(QLatin1Char('^'), QLatin1String("**"));
    text.replace(QLatin1Char('%'), QLatin1String("/100"));
    text.replace(QChar(0x03C0), QLatin1String("pi"));
    if (std::size_t(text.size()) > calc_limits::kMaxTextLength)
        throw CalcError("expression too long");
    const std::vector<CalcToken> tokens = calc_tokenize(text.toStdString());
    CalcParser parser(tokens);
    return QString::fromStdString(calc_result_text(parser.parse_all()));
}

} // namespace brindle

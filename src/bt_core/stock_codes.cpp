#include "bt_core/stock_codes.h"

#include <QList>
#include <QString>

#include <array>

namespace brindle::bt {

namespace {

const std::array<const char*, 7> kMonthTexts = {"1M", "M", "1月", "月线", "month", "1month", "1Month"};
const std::array<const char*, 6> kWeekTexts = {"1W", "W", "1周", "周线", "week", "1week"};
const std::array<const char*, 4> kDayTexts = {"1d", "day", "日线", "d"};

struct MinuteGroup {
    int minutes;
    std::array<const char*, 3> texts;
};
const std::array<MinuteGroup, 5> kMinuteGroups = {{
    {1, {"1分钟", "1min", "1m"}},
    {5, {"5分钟", "5min", "5m"}},
    {15, {"15分钟", "15min", "15m"}},
    {30, {"30分钟", "30min", "30m"}},
    {60, {"60分钟", "60min", "60m"}},
}};

template <std::size_t N> bool codes_text_in(const QString& text, const std::array<const char*, N>& list)
{
    for (const char* item : list)
        if (text == QString::fromUtf8(item))
            return true;
    return false;
}

QString prepared_freq(const std::string& freq)
{
    QString text = QString::fromUtf8(freq).trimmed();
    text.remove(QChar(u' '));
    return text;
}

} // namespace

int freq_minutes(const std::string& freq)
{
    const QString text = prepared_freq(freq);
    if (codes_text_in(text, kMonthTexts) || codes_text_in(text, kWeekTexts))
        return 0;
    const QString lower = text.toLower();
    for (const MinuteGroup& group : kMinuteGroups)
        if (codes_text_in(lower, group.texts))
            return group.minutes;
    return 0;
}

bool _is_minute_token(const std::string& freq)
{
    const QString text = prepared_freq(freq);
    if (codes_text_in(text, kMonthTexts) || codes_text_in(text, kWeekTexts) || codes_text_in(text, kDayTexts)
        || text == QStringLiteral("D"))
        return false;
    QString lower = text.toLower();
    if (codes_text_in(lower, kDayTexts))
        return false;
    if (lower.endsWith(QStringLiteral("分钟")))
        lower.chop(2);
    else if (lower.endsWith(QStringLiteral("min")))
        lower.chop(3);
    else if (lower.endsWith(QChar(u'm')))
        lower.chop(1);
    else
        return false;
    if (lower.isEmpty())
        return false;
    bool positive = false;
    for (const char32_t ch : lower.toUcs4()) {
        const int digit = QChar::digitValue(ch);
        if (!QChar::isDigit(ch) || digit < 0)
            return false;
        positive = positive || digit > 0;
    }
    return positive;
}

std::string _norm_code(const std::optional<std::string>& s)
{
    if (!s)
        return {};
    std::u32string digits;
    for (const char32_t ch : QString::fromUtf8(*s).trimmed().toUcs4())
        if (QChar::isDigit(ch))
            digits.push_back(ch);
    if (digits.size() > 6)
        digits.erase(0, digits.size() - 6);
    return QString::fromUcs4(digits.data(), static_cast<qsizetype>(digits.size())).toStdString();
}

std::vector<std::string> parse_codes(const std::string& text)
{
    QString spaced = QString::fromUtf8(text);
    spaced.replace(QStringLiteral("，"), QStringLiteral(" "));
    spaced.replace(QChar(u','), QChar(u' '));
    spaced.replace(QStringLiteral("；"), QStringLiteral(" "));

    std::vector<std::string> codes;
    QString piece;
    const auto flush = [&codes, &piece] {
        if (piece.isEmpty())
            return;
        const std::string code = _norm_code(piece.toStdString());
        piece.clear();
        if (code.empty())
            return;
        for (const std::string& seen : codes)
            if (seen == code)
                return;
        codes.push_back(code);
    };
    for (const QChar ch : spaced) {
        if (ch.isSpace())
            flush();
        else
            piece.append(ch);
    }
    flush();
    return codes;
}

} // namespace brindle::bt

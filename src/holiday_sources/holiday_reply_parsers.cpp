#include "holiday_sources/holiday_reply_parsers.h"

#include "Calendar/core/json_depth.h"
#include "Calendar/core/json_values.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

namespace brindle::holiday_sources {
namespace {

const char* const kOff = "休";
const char* const kWork = "班";

Json parse_body(const QString& body)
{
    const std::string bytes = body.toStdString();
    if (json_nesting_too_deep(bytes))
        throw std::runtime_error("holiday reply nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    auto parsed = parse_json_bytes(bytes);
    if (!parsed)
        throw std::runtime_error("holiday reply is not JSON");
    return std::move(*parsed);
}

// The first `n` characters (code points) of a text.
QString first_chars(const QString& text, int n)
{
    const QList<uint> points = text.toUcs4();
    if (points.size() <= n)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), n);
}

qsizetype char_count(const QString& text)
{
    return text.toUcs4().size();
}

QString json_text(const Json& value)
{
    return QString::fromStdString(value.get<std::string>());
}

// The mark of a true/false flag; nothing for any other value.
const char* boolean_mark(const Json& flag)
{
    if (flag.is_boolean())
        return flag.get<bool>() ? kOff : kWork;
    return nullptr;
}

// The portal writes its flags as booleans, numbers or words.
const char* portal_mark(const Json& flag)
{
    QString text;
    if (flag.is_string())
        text = json_text(flag);
    else if (flag.is_number_integer())
        text = QString::fromStdString(flag.dump());
    if ((flag.is_boolean() && flag.get<bool>()) || text == QLatin1String("1") || text == QStringLiteral("休")
        || text == QStringLiteral("放假") || text == QLatin1String("off"))
        return kOff;
    if ((flag.is_boolean() && !flag.get<bool>()) || text == QLatin1String("0") || text == QStringLiteral("班")
        || text == QStringLiteral("补班") || text == QLatin1String("work"))
        return kWork;
    return nullptr;
}

QString portal_key(QString date, int year)
{
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    date = first_chars(date, 10);
    const QStringList parts = date.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return date;
    return QStringLiteral("%1-%2-%3")
        .arg(year)
        .arg(parts[0].rightJustified(2, QLatin1Char('0')), parts[1].rightJustified(2, QLatin1Char('0')));
}

} // namespace

HolidayMap parse_tencent_reply(const QString& body, int year)
{
    HolidayMap out = Json::object();
    const Json data = parse_body(body);
    if (!json_truthy(data))
        return out;
    if (!data.is_object())
        throw std::runtime_error("holiday reply is not an object");
    const auto holiday = data.find("holiday");
    if (holiday == data.end() || !json_truthy(*holiday))
        return out;
    if (!holiday->is_object())
        throw std::runtime_error("holiday member is not an object");
    for (auto it = holiday->begin(); it != holiday->end(); ++it) {
        const Json& info = it.value();
        if (!info.is_object())
            continue;
        const char* mark = boolean_mark(info.value("holiday", Json()));
        if (!mark)
            continue;
        const auto date = info.find("date");
        std::string key;
        if (date != info.end() && json_truthy(*date)) {
            if (!date->is_string())
                continue; // not a date text: nothing could key it
            key = date->get<std::string>();
        } else {
            key = std::to_string(year) + "-" + it.key();
        }
        out[key] = mark;
    }
    return out;
}

HolidayMap parse_holidaycn_reply(const QString& body)
{
    HolidayMap out = Json::object();
    const Json data = parse_body(body);
    if (!json_truthy(data))
        return out;
    if (!data.is_object())
        throw std::runtime_error("holiday-cn reply is not an object");
    const auto days = data.find("days");
    if (days == data.end() || !days->is_array())
        return out;
    for (const Json& day : *days) {
        if (!day.is_object())
            continue;
        const auto date = day.find("date");
        if (date == day.end() || !date->is_string())
            continue;
        const QString text = json_text(*date);
        if (char_count(text) < 10)
            continue;
        if (const char* mark = boolean_mark(day.value("isOffDay", Json())))
            out[first_chars(text, 10).toStdString()] = mark;
    }
    return out;
}

void _walk_baidu(const Json& node, int year, HolidayMap& out, int depth)
{
    if (depth > 6 || !(node.is_object() || node.is_array()))
        return;
    if (node.is_array()) {
        int seen = 0;
        for (const Json& element : node) {
            if (seen++ >= 400)
                break;
            _walk_baidu(element, year, out, depth + 1);
        }
        return;
    }
    QString date;
    for (const char* key : {"date", "day", "holiday_date", "festival_date"}) {
        const auto it = node.find(key);
        if (it != node.end() && it->is_string() && char_count(json_text(*it)) >= 8) {
            date = json_text(*it);
            break;
        }
    }
    const Json* flag = nullptr;
    for (const char* key : {"isOffDay", "holiday", "is_holiday", "offDay", "status"}) {
        const auto it = node.find(key);
        if (it != node.end()) {
            flag = &*it;
            break;
        }
    }
    if (!date.isEmpty() && flag && !flag->is_null()) {
        if (const char* mark = portal_mark(*flag))
            out[portal_key(date, year).toStdString()] = mark;
    }
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (it->is_object() || it->is_array())
            _walk_baidu(*it, year, out, depth + 1);
    }
}

HolidayMap parse_baidu_reply(const QString& body, int year)
{
    HolidayMap out = Json::object();
    _walk_baidu(parse_body(body), year, out, 0);
    return out;
}

HolidayMap parse_nager_reply(const QString& body)
{
    HolidayMap out = Json::object();
    const Json data = parse_body(body);
    if (!data.is_array())
        return out;
    for (const Json& item : data) {
        if (!item.is_object())
            continue;
        const auto date = item.find("date");
        if (date != item.end() && date->is_string())
            out[first_chars(json_text(*date), 10).toStdString()] = kOff;
    }
    return out;
}

HolidayMap checked_year_marks(const HolidayMap& marks, int year)
{
    static const QRegularExpression date_key(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    HolidayMap out = Json::object();
    if (!marks.is_object())
        return out;
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        if (!(it.value() == kOff || it.value() == kWork))
            continue;
        const auto m = date_key.match(QString::fromStdString(it.key()));
        if (!m.hasMatch() || m.captured(1).toInt() != year)
            continue;
        if (!QDate(year, m.captured(2).toInt(), m.captured(3).toInt()).isValid())
            continue;
        out[it.key()] = it.value();
    }
    return out;
}

} // namespace brindle::holiday_sources

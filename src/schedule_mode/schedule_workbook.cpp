#include "schedule_mode/schedule_workbook.h"

#include "schedule_mode/decimal_text.h"
#include "schedule_mode/schedule_constants.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/xlsx_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <stdexcept>

namespace brindle::schedule_mode {

namespace schedule_workbook_detail {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

QString qs(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The value's text as the exchange form writes it: text unchanged, whole
// numbers in decimal, booleans as True/False, none as empty.
QString json_text_form(const Json& value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    return QString::fromStdString(dump_json(value, JsonFormat::compact()));
}

// A whole number as a person or a program may have stored it.
std::optional<long long> json_whole_number(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.is_number_unsigned()
            ? static_cast<long long>(std::min<unsigned long long>(value.get<unsigned long long>(), LLONG_MAX))
            : value.get<long long>();
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        if (!std::isfinite(truncated) || std::fabs(truncated) > 9.0e18)
            return std::nullopt;
        return static_cast<long long>(truncated);
    }
    if (value.is_string())
        return read_decimal_integer(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

XlsxValue text_cell(const QString& text)
{
    if (text.isEmpty())
        return XlsxValue{};
    return XlsxValue{text};
}

QString course_cell_text(const ScheduleRow& row, const char* key)
{
    const auto it = row.find(key);
    if (it == row.end())
        return {};
    const std::string field = key;
    if (field == "weekdays" || field == "progress")
        return QString::fromStdString(dump_json(*it, JsonFormat::compact()));
    if (field == "loop_days" || field == "loop_count")
        return QString::number(json_whole_number(*it).value_or(0));
    return json_text_form(*it);
}

QString cell_text_form(const XlsxValue& cell)
{
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* whole = std::get_if<std::int64_t>(&cell))
        return QString::number(*whole);
    if (const auto* number = std::get_if<double>(&cell)) {
        if (std::isfinite(*number) && *number == std::trunc(*number) && std::fabs(*number) < 9.0e15)
            return QString::number(static_cast<long long>(*number));
        return QString::number(*number, 'g', QLocale::FloatingPointShortest);
    }
    if (const auto* flag = std::get_if<bool>(&cell))
        return *flag ? QStringLiteral("True") : QStringLiteral("False");
    if (const auto* when = std::get_if<QDateTime>(&cell))
        return when->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (const auto* time = std::get_if<QTime>(&cell))
        return time->toString(QStringLiteral("HH:mm:ss"));
    return {};
}

// A global value as the workbook holds it: text, number or boolean.
Json cell_as_read(const XlsxValue& cell)
{
    if (const auto* whole = std::get_if<std::int64_t>(&cell))
        return *whole;
    if (const auto* number = std::get_if<double>(&cell))
        return *number;
    if (const auto* flag = std::get_if<bool>(&cell))
        return *flag;
    return cell_text_form(cell).toStdString();
}

std::optional<long long> cell_whole_number(const XlsxValue& cell)
{
    if (const auto* whole = std::get_if<std::int64_t>(&cell))
        return *whole;
    if (const auto* number = std::get_if<double>(&cell)) {
        const double truncated = std::trunc(*number);
        if (!std::isfinite(truncated) || std::fabs(truncated) > 9.0e18)
            return std::nullopt;
        return static_cast<long long>(truncated);
    }
    if (const auto* flag = std::get_if<bool>(&cell))
        return *flag ? 1 : 0;
    if (const auto* text = std::get_if<QString>(&cell))
        return read_decimal_integer(*text);
    return std::nullopt;
}

bool running_from_cell(const XlsxValue& cell)
{
    if (const auto* flag = std::get_if<bool>(&cell))
        return *flag;
    const QString text = cell_text_form(cell).trimmed().toLower();
    return text == u"1" || text == u"true" || text == u"yes" || text == u"on";
}

const XlsxValue& cell_at(const XlsxRow& row, int col)
{
    static const XlsxValue empty;
    return col >= 0 && col < static_cast<int>(row.size()) ? row[static_cast<size_t>(col)] : empty;
}

ScheduleRow course_row(const XlsxRow& line, const std::map<std::string, int>& columns)
{
    ScheduleRow row = new_row();
    for (const char* field : XLSX_COURSE_COLS) {
        const auto column = columns.find(field);
        if (column == columns.end())
            continue;
        const XlsxValue& cell = cell_at(line, column->second);
        const std::string key = field;
        if (key == "weekdays" || key == "progress") {
            if (xlsx_is_empty(cell))
                continue;
            const auto parsed = parse_json_bytes(cell_text_form(cell).toStdString());
            if (parsed && parsed->is_object())
                row[key] = *parsed;
        } else if (key == "loop_days" || key == "loop_count") {
            row[key] = cell_whole_number(cell).value_or(0);
        } else {
            row[key] = cell_text_form(cell).toStdString();
        }
    }
    return row;
}

Json read_json_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取文件：%1（%2）").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    const auto parsed = parse_json_bytes(bytes.toStdString());
    if (!parsed)
        fail(QStringLiteral("无法解析 JSON 文件：%1（不是 UTF-8 编码的 JSON 文本）").arg(path));
    return *parsed;
}

bool is_executable_file(const Json& value)
{
    if (!value.is_string() || value.get_ref<const std::string&>().empty())
        return false;
    const QFileInfo info(QString::fromStdString(value.get<std::string>()));
    return info.isFile() && info.isExecutable();
}

// The normalisation's own error carries no Chinese text for the user.
ScheduleConfig normalized_or_fail(const Json& raw)
{
    try {
        return _normalize(raw);
    } catch (const std::runtime_error& error) {
        fail(QStringLiteral("课表配置内容无法读取（%1）").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace schedule_workbook_detail

QString export_config(const ScheduleConfig& cfg, const QString& path)
{
    using namespace schedule_workbook_detail;
    if (path.isEmpty())
        fail(QStringLiteral("导出路径为空"));
    const ScheduleConfig normalized = normalized_or_fail(cfg);

    XlsxWriter writer(qs(XLSX_GLOBAL_SHEET));
    writer.append_row({QStringLiteral("键"), QStringLiteral("值")});
    for (const char* key : XLSX_GLOBAL_KEYS)
        writer.append_row({qs(key), text_cell(json_text_form(normalized.value(key, Json())))});

    writer.add_sheet(qs(XLSX_COURSE_SHEET));
    XlsxRow header;
    for (const char* field : XLSX_COURSE_COLS)
        header.emplace_back(qs(field));
    writer.append_row(std::move(header));
    for (const ScheduleRow& row : normalized["rows"]) {
        XlsxRow line;
        for (const char* field : XLSX_COURSE_COLS)
            line.push_back(text_cell(course_cell_text(row, field)));
        writer.append_row(std::move(line));
    }

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("无法创建文件夹：%1").arg(folder));
    try {
        writer.save(path);
    } catch (const XlsxError& error) {
        fail(error.text());
    }
    return path;
}

Json _import_config_xlsx(const QString& path)
{
    using namespace schedule_workbook_detail;
    try {
        XlsxReader reader(path);
        const QStringList sheets = reader.sheet_names();
        if (!sheets.contains(qs(XLSX_GLOBAL_SHEET)))
            fail(QStringLiteral("不是合法的课表 Excel（缺少「全局设置」工作表）"));

        std::map<std::string, XlsxValue> globals;
        const std::vector<XlsxRow> global_rows = reader.read_rows(qs(XLSX_GLOBAL_SHEET));
        for (size_t r = 1; r < global_rows.size(); ++r) {
            const std::string key = cell_text_form(cell_at(global_rows[r], 0)).trimmed().toStdString();
            if (std::find(XLSX_GLOBAL_KEYS.begin(), XLSX_GLOBAL_KEYS.end(), key) != XLSX_GLOBAL_KEYS.end())
                globals[key] = cell_at(global_rows[r], 1);
        }

        Json cfg = Json::object();
        for (const auto& [key, cell] : globals) {
            if (key != "running" && key != "reminder_seconds")
                cfg[key] = cell_as_read(cell);
        }
        const auto running = globals.find("running");
        cfg["running"] = running != globals.end() && running_from_cell(running->second);
        const auto reminder = globals.find("reminder_seconds");
        cfg["reminder_seconds"] = (reminder == globals.end() ? std::nullopt : cell_whole_number(reminder->second))
                                      .value_or(DEFAULT_REMINDER_SEC);

        Json rows = Json::array();
        if (sheets.contains(qs(XLSX_COURSE_SHEET))) {
            const std::vector<XlsxRow> lines = reader.read_rows(qs(XLSX_COURSE_SHEET));
            std::map<std::string, int> columns;
            if (!lines.empty()) {
                for (int c = 0; c < static_cast<int>(lines.front().size()); ++c)
                    columns[cell_text_form(cell_at(lines.front(), c)).trimmed().toStdString()] = c;
            }
            for (size_t r = 1; r < lines.size(); ++r)
                rows.push_back(course_row(lines[r], columns));
        }
        cfg["rows"] = std::move(rows);
        return cfg;
    } catch (const XlsxError& error) {
        fail(error.text());
    }
}

ScheduleConfig import_config(const QString& path)
{
    using namespace schedule_workbook_detail;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        fail(QStringLiteral("文件不存在：%1").arg(path));
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    const Json raw = extension == u".xlsx" || extension == u".xlsm" ? _import_config_xlsx(path) : read_json_file(path);

    if (!raw.is_object())
        fail(QStringLiteral("不是合法的课表配置文件（顶层应为对象）"));
    const auto rows = raw.find("rows");
    if (rows == raw.end() || !rows->is_array())
        fail(QStringLiteral("不是合法的课表配置文件（缺少 rows 列表）"));
    for (const Json& row : *rows) {
        if (!row.is_object())
            fail(QStringLiteral("不是合法的课表配置文件（缺少 rows 列表）"));
    }
    ScheduleConfig cfg = normalized_or_fail(raw);
    for (const char* player : {"audio_player", "video_player"}) {
        if (!is_executable_file(cfg[player]))
            cfg[player] = "";
    }
    return cfg;
}

} // namespace brindle::schedule_mode

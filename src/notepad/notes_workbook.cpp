#include "notepad/notes_workbook.h"

#include "notepad/note_lock_crypto.h"
#include "notepad/note_record.h"
#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/xlsx_writer.h"

#include <cmath>
#include <map>

namespace brindle {
namespace {

QString zh(const char* text)
{
    return QString::fromUtf8(text);
}

// Unicode white space at both ends, the ideographic space included.
QString workbook_trim_unicode(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].isSpace())
        ++start;
    while (end > start && text[end - 1].isSpace())
        --end;
    return text.mid(start, end - start);
}

bool is_line_break(char32_t ch)
{
    return ch == 0x0A || ch == 0x0B || ch == 0x0C || ch == 0x0D || (ch >= 0x1C && ch <= 0x1E) || ch == 0x85
        || ch == 0x2028 || ch == 0x2029;
}

// The first line of `content`, trimmed and cut to 20 characters (code points).
QString title_from_content(const QString& content)
{
    const auto points = content.toUcs4();
    QList<uint> line;
    for (const uint ch : points) {
        if (is_line_break(ch))
            break;
        line << ch;
    }
    QString first =
        workbook_trim_unicode(QString::fromUcs4(reinterpret_cast<const char32_t*>(line.constData()), line.size()));
    const auto trimmed = first.toUcs4();
    if (trimmed.size() > 20)
        first = QString::fromUcs4(reinterpret_cast<const char32_t*>(trimmed.constData()), 20);
    return first;
}

QString shortest_double(double value)
{
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

const std::vector<NoteHeadAliases>& _note_head_aliases()
{
    static const std::vector<NoteHeadAliases> table = {
        {"标题", {"标题", "题目", "主题", "name", "title"}},
        {"事项", {"事项", "内容", "正文", "事项内容", "备注", "content"}},
        {"创建时间", {"创建时间", "时间", "创建日期", "日期", "created", "created_at"}},
    };
    return table;
}

QString _note_cell_text(const XlsxValue& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* integer = std::get_if<std::int64_t>(&value))
        return QString::number(*integer);
    if (const auto* number = std::get_if<double>(&value))
        return shortest_double(*number);
    if (const auto* flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (const auto* when = std::get_if<QDateTime>(&value))
        return when->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (const auto* time = std::get_if<QTime>(&value))
        return time->toString(QStringLiteral("HH:mm:ss"));
    return {};
}

QString _note_head_key(const XlsxValue& value)
{
    const QString t = workbook_trim_unicode(_note_cell_text(value)).toLower().remove(u' ');
    if (t.isEmpty())
        return {};
    for (const NoteHeadAliases& entry : _note_head_aliases()) {
        if (t == zh(entry.key).toLower())
            return zh(entry.key);
        for (const char* alias : entry.texts) {
            if (t == zh(alias).toLower())
                return zh(entry.key);
        }
    }
    return {};
}

NotesExportResult notepad_export_xlsx(const Json& notes, const QString& path, const QString& password)
{
    XlsxWriter writer(zh(NOTE_XLSX_SHEET));
    XlsxRow header;
    for (const char* text : NOTE_XLSX_HEADERS)
        header.emplace_back(zh(text));
    writer.append_row(std::move(header));
    for (int c = 0; c < static_cast<int>(NOTE_XLSX_HEADERS.size()); ++c)
        writer.set_bold(0, c);

    NotesExportResult result;
    if (notes.is_array()) {
        for (const Json& note : notes) {
            QString content;
            if (_note_is_locked(note)) {
                if (const auto plain = _note_locked_plain(note, password)) {
                    content = *plain;
                } else {
                    content = zh(NOTE_LOCKED_PLACEHOLDER);
                    ++result.locked_closed;
                }
            } else {
                content = note_text(note, "content");
            }
            const QString title = note_text(note, "title");
            qsizetype title_cut = 0;
            qsizetype content_cut = 0;
            QString cell_title = xlsx_cut_to_cell(title, &title_cut);
            QString cell_content = xlsx_cut_to_cell(content, &content_cut);
            if (title_cut + content_cut > 0)
                result.cut.push_back({title, title_cut + content_cut});
            writer.append_row({std::move(cell_title), std::move(cell_content), note_text(note, "created")});
            ++result.exported;
        }
    }
    writer.set_column_width(0, 24);
    writer.set_column_width(1, 60);
    writer.set_column_width(2, 20);
    writer.freeze_panes(1, 0);
    writer.save(path);
    return result;
}

std::vector<NoteImportItem> notepad_read_xlsx(const QString& path)
{
    if (path.toLower().endsWith(QStringLiteral(".xls")))
        throw XlsxError(QStringLiteral("不支持旧版 .xls，请在 Excel 里另存为 .xlsx 后再导入"));
    const auto sheet = XlsxReader::read_first_sheet(path);
    std::vector<NoteImportItem> items;
    if (!sheet || sheet->empty())
        return items;
    const std::vector<XlsxRow>& rows = *sheet;

    std::map<QString, int> columns;
    for (size_t c = 0; c < rows[0].size(); ++c) {
        const QString key = _note_head_key(rows[0][c]);
        if (!key.isEmpty() && !columns.count(key))
            columns[key] = static_cast<int>(c);
    }
    const auto column = [&columns](const char* key) {
        const auto it = columns.find(zh(key));
        return it == columns.end() ? -1 : it->second;
    };
    const bool has_header = columns.count(zh("标题")) || columns.count(zh("事项"));
    const int title_col = has_header ? column("标题") : 0;
    const int content_col = has_header ? column("事项") : 1;
    const int time_col = has_header ? column("创建时间") : -1;

    const auto text_at = [](const XlsxRow& row, int c) {
        if (c < 0 || c >= static_cast<int>(row.size()))
            return QString();
        return workbook_trim_unicode(_note_cell_text(row[static_cast<size_t>(c)]));
    };
    for (size_t r = has_header ? 1 : 0; r < rows.size(); ++r) {
        const XlsxRow& row = rows[r];
        QString title = text_at(row, title_col);
        const QString content = text_at(row, content_col);
        if (title.isEmpty() && content.isEmpty())
            continue;
        if (title.isEmpty()) {
            title = title_from_content(content);
            if (title.isEmpty())
                title = QStringLiteral("无标题");
        }
        items.push_back({title, content, text_at(row, time_col)});
    }
    return items;
}

} // namespace brindle

#include "xlsx/xlsx_writer.h"

#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_value_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace brindle {
namespace {

QString library_text(lxw_error error)
{
    return QString::fromUtf8(::lxw_strerror(error));
}

// Text that looks like the format's "_xHHHH_" character escape must be
// escaped itself, or readers turn it into that character.
QString escape_literal_escapes(const QString& text)
{
    if (!text.contains(u"_x"))
        return text;
    static const QRegularExpression pattern(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    QString out = text;
    return out.replace(pattern, QStringLiteral("_x005F_\\1"));
}

lxw_datetime to_lxw(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const
    {
        if (wb)
            ::workbook_close(wb);
    }
};

// Mode of a new file as the user's umask allows it (temporary files start 0600).
void set_default_file_mode(const QString& path)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
}

class SheetFiller {
public:
    explicit SheetFiller(lxw_workbook* wb) : wb_(wb) { }

    void write(lxw_worksheet* ws, int row, int col, const XlsxValue& value, bool bold)
    {
        lxw_format* fmt = bold ? bold_format() : nullptr;
        lxw_error err = LXW_NO_ERROR;
        const auto r = static_cast<lxw_row_t>(row);
        const auto c = static_cast<lxw_col_t>(col);
        if (const auto* text = std::get_if<QString>(&value)) {
            const QByteArray utf8 = escape_literal_escapes(*text).toUtf8();
            err = ::worksheet_write_string(ws, r, c, utf8.constData(), fmt);
        } else if (const auto* integer = std::get_if<std::int64_t>(&value)) {
            err = ::worksheet_write_number(ws, r, c, static_cast<double>(*integer), fmt);
        } else if (const auto* number = std::get_if<double>(&value)) {
            err = ::worksheet_write_number(ws, r, c, *number, fmt);
        } else if (const auto* flag = std::get_if<bool>(&value)) {
            err = ::worksheet_write_boolean(ws, r, c, *flag ? 1 : 0, fmt);
        } else if (const auto* when = std::get_if<QDateTime>(&value)) {
            lxw_datetime dt = to_lxw(*when);
            err = ::worksheet_write_datetime(ws, r, c, &dt, date_format(bold));
        } else if (const auto* time = std::get_if<QTime>(&value)) {
            lxw_datetime dt{0, 0, 0, time->hour(), time->minute(), time->second() + time->msec() / 1000.0};
            err = ::worksheet_write_datetime(ws, r, c, &dt, time_format(bold));
        } else if (bold) {
            err = ::worksheet_write_blank(ws, r, c, fmt);
        }
        if (err == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            throw XlsxError(QStringLiteral("第 %1 行第 %2 列的文字超过 Excel 单元格上限（32767 个字符），无法写入")
                                .arg(row + 1)
                                .arg(col + 1));
        if (err != LXW_NO_ERROR)
            throw XlsxError(
                QStringLiteral("写入第 %1 行第 %2 列失败：%3").arg(row + 1).arg(col + 1).arg(library_text(err)));
    }

private:
    lxw_format* bold_format()
    {
        if (!bold_) {
            bold_ = ::workbook_add_format(wb_);
            ::format_set_bold(bold_);
        }
        return bold_;
    }

    lxw_format* date_format(bool bold)
    {
        lxw_format*& slot = bold ? bold_date_ : date_;
        if (!slot) {
            slot = ::workbook_add_format(wb_);
            ::format_set_num_format(slot, "yyyy-mm-dd hh:mm:ss");
            if (bold)
                ::format_set_bold(slot);
        }
        return slot;
    }

    lxw_format* time_format(bool bold)
    {
        lxw_format*& slot = bold ? bold_time_ : time_;
        if (!slot) {
            slot = ::workbook_add_format(wb_);
            ::format_set_num_format(slot, "hh:mm:ss");
            if (bold)
                ::format_set_bold(slot);
        }
        return slot;
    }

    lxw_workbook* wb_;
    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
    lxw_format* bold_date_ = nullptr;
    lxw_format* time_ = nullptr;
    lxw_format* bold_time_ = nullptr;
};

// A text as text-only mode stores it: cut at the cell limit by code points,
// refused when it holds a control character XML cannot carry.
QString text_only_cell(const QString& text, int row, int col)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            throw XlsxError(QStringLiteral("第 %1 行第 %2 列含有无法写入 Excel 的控制字符（U+%3）")
                                .arg(row + 1)
                                .arg(col + 1)
                                .arg(static_cast<int>(u), 4, 16, QLatin1Char('0')));
    }
    return xlsx_cut_to_cell(text);
}

} // namespace

QString xlsx_cut_to_cell(const QString& text, qsizetype* cut)
{
    if (cut)
        *cut = 0;
    if (text.size() <= kXlsxCellTextLimit)
        return text;
    const auto pair_at = [&text](qsizetype i) {
        return text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
    };
    qsizetype units = 0;
    for (qsizetype points = 0; points < kXlsxCellTextLimit && units < text.size(); ++points)
        units += pair_at(units) ? 2 : 1;
    if (cut)
        for (qsizetype i = units; i < text.size(); i += pair_at(i) ? 2 : 1)
            ++*cut;
    return text.left(units);
}

XlsxWriter::XlsxWriter(const QString& sheet_name)
{
    add_sheet(sheet_name);
}

void XlsxWriter::add_sheet(const QString& sheet_name)
{
    sheets_.push_back(Sheet{sheet_name, {}, {}, {}, {0, 0}});
}

void XlsxWriter::append_row(XlsxRow row)
{
    sheets_.back().rows.push_back(std::move(row));
}

void XlsxWriter::set_bold(int row, int col)
{
    if (row >= 0 && col >= 0)
        sheets_.back().bold_cells.insert({row, col});
}

void XlsxWriter::set_column_width(int col, double width)
{
    if (col >= 0 && width >= 0)
        sheets_.back().column_widths[col] = width;
}

void XlsxWriter::freeze_panes(int row, int col)
{
    sheets_.back().freeze = {std::max(0, row), std::max(0, col)};
}

void XlsxWriter::save(const QString& path) const
{
    const QFileInfo target(path);
    if (target.fileName().isEmpty())
        throw XlsxError(QStringLiteral("保存 Excel 失败：文件名为空"));
    if (target.isDir())
        throw XlsxError(QStringLiteral("保存 Excel 失败：%1 是文件夹").arg(path));
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        throw XlsxError(QStringLiteral("保存 Excel 失败：文件夹不存在：%1").arg(folder));

    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!temp.open())
        throw XlsxError(QStringLiteral("保存 Excel 失败：无法在 %1 创建文件（%2）").arg(folder, temp.errorString()));
    const QString temp_path = temp.fileName();
    temp.close();

    const QByteArray temp_name = QFile::encodeName(temp_path);
    lxw_workbook_options options{};
    options.use_zip64 = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(::workbook_new_opt(temp_name.constData(), &options));
    if (!wb)
        throw XlsxError(QStringLiteral("保存 Excel 失败：无法创建工作簿"));
    SheetFiller filler(wb.get());
    lxw_format* plain = text_only_ ? ::workbook_add_format(wb.get()) : nullptr;
    for (const Sheet& sheet : sheets_) {
        const QByteArray sheet_utf8 = sheet.name.toUtf8();
        lxw_worksheet* ws = ::workbook_add_worksheet(wb.get(), sheet.name.isEmpty() ? nullptr : sheet_utf8.constData());
        if (!ws)
            throw XlsxError(QStringLiteral("保存 Excel 失败：工作表名无效：%1").arg(sheet.name));
        const int rows = static_cast<int>(sheet.rows.size());
        for (int r = 0; r < rows; ++r) {
            const XlsxRow& row = sheet.rows[static_cast<size_t>(r)];
            for (int c = 0; c < static_cast<int>(row.size()); ++c) {
                const XlsxValue& value = row[static_cast<size_t>(c)];
                const bool bold = sheet.bold_cells.count({r, c}) > 0;
                if (!text_only_) {
                    filler.write(ws, r, c, value, bold);
                    continue;
                }
                const QString text = text_only_cell(xlsx_value_text(value), r, c);
                if (text.isEmpty() && !bold)
                    ::worksheet_write_blank(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), plain);
                else
                    filler.write(ws, r, c, text, bold);
            }
        }
        for (const auto& [r, c] : sheet.bold_cells) {
            const bool written = r < rows && c < static_cast<int>(sheet.rows[static_cast<size_t>(r)].size());
            if (!written)
                filler.write(ws, r, c, XlsxValue{}, true);
        }
        for (const auto& [col, width] : sheet.column_widths)
            ::worksheet_set_column(ws, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col), width, nullptr);
        if (sheet.freeze.first > 0 || sheet.freeze.second > 0)
            ::worksheet_freeze_panes(ws, static_cast<lxw_row_t>(sheet.freeze.first),
                                     static_cast<lxw_col_t>(sheet.freeze.second));
    }

    const lxw_error closed = ::workbook_close(wb.release());
    if (closed != LXW_NO_ERROR)
        throw XlsxError(QStringLiteral("保存 Excel 失败：%1").arg(library_text(closed)));
    set_default_file_mode(temp_path);
    if (std::rename(temp_name.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw XlsxError(QStringLiteral("保存 Excel 失败：无法写入 %1（%2）")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    temp.setAutoRemove(false);
}

} // namespace brindle

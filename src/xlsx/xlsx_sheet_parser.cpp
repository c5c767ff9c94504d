#include "xlsx/xlsx_sheet_parser.h"

#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_package_parts.h"

#include <QXmlStreamReader>

#include <cmath>

namespace brindle {
namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr qint64 kMsPerDay = 86400000;

struct CellRef {
    int row = 0; // one-based; 0 when the reference has no row part
    int col = 0;
};

QString sheet_damaged(const QString& part, const QString& what)
{
    return QStringLiteral("Excel 文件已损坏（%1：%2）").arg(part, what);
}

std::optional<CellRef> parse_ref(const QString& ref)
{
    CellRef out;
    qsizetype i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const char16_t ch = ref[i].toUpper().unicode();
        if (ch < u'A' || ch > u'Z')
            return std::nullopt;
        out.col = out.col * 26 + (ch - u'A' + 1);
        if (out.col > kMaxColumns)
            return std::nullopt;
    }
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit())
            return std::nullopt;
        out.row = out.row * 10 + ref[i].digitValue();
        if (out.row > kMaxRows)
            return std::nullopt;
    }
    if (out.col == 0)
        return std::nullopt;
    return out;
}

XlsxValue number_value(const QString& text, XlsxNumberKind kind, const XlsxSheetContext& context)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return text;
    if (kind == XlsxNumberKind::Duration && context.options.durations)
        return XlsxDuration{number};
    const bool dated = kind == XlsxNumberKind::Time || kind == XlsxNumberKind::DateTime;
    // A date format over a fraction of a day is a time of day.
    if (dated && number >= 0 && number < 1) {
        const qint64 ms = std::llround(number * kMsPerDay);
        return ms >= kMsPerDay ? QTime(0, 0) : QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    }
    if (kind == XlsxNumberKind::DateTime || kind == XlsxNumberKind::Time) {
        const QDateTime when = xlsx_serial_to_datetime(number, context.date1904);
        if (when.isValid())
            return when;
    }
    const bool whole_text = !text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E');
    if (whole_text) {
        const qlonglong integer = text.toLongLong(&ok);
        if (ok)
            return static_cast<std::int64_t>(integer);
    }
    return number;
}

class SheetReader {
public:
    SheetReader(const QByteArray& data, const XlsxSheetContext& context, const QString& part, const XlsxRowSink& sink)
        : xml_(data), context_(context), part_(part), sink_(sink)
    {
    }

    void run()
    {
        while (!xml_.atEnd()) {
            if (xml_.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml_.name() == u"row")
                start_row();
            else if (xml_.name() == u"c")
                read_cell();
            else if (xml_.name() == u"dimension")
                read_dimension();
        }
        if (xml_.hasError())
            throw XlsxError(
                sheet_damaged(part_, QStringLiteral("第 %1 行：%2").arg(xml_.lineNumber()).arg(xml_.errorString())));
        if (cur_index_ >= 0)
            emit_row(cur_index_, cur_);
    }

private:
    QString attribute(QStringView name) const
    {
        for (const QXmlStreamAttribute& a : xml_.attributes()) {
            if (a.name() == name)
                return a.value().toString();
        }
        return {};
    }

    void read_dimension()
    {
        if (!context_.options.pad_to_used_range)
            return;
        const QString ref = attribute(u"ref");
        const QString last = ref.section(u':', -1);
        if (const auto parsed = parse_ref(last))
            width_ = parsed->col;
    }

    void start_row()
    {
        const QString r = attribute(u"r");
        if (r.isEmpty()) {
            ++row_;
        } else {
            bool ok = false;
            const int n = r.toInt(&ok);
            if (!ok || n < 1 || n > kMaxRows)
                throw XlsxError(sheet_damaged(part_, QStringLiteral("行号无效：%1").arg(r)));
            row_ = n;
        }
        col_ = 0;
    }

    void read_cell()
    {
        const QString ref = attribute(u"r");
        if (ref.isEmpty()) {
            ++col_;
        } else {
            const auto parsed = parse_ref(ref);
            if (!parsed)
                throw XlsxError(sheet_damaged(part_, QStringLiteral("单元格位置无效：%1").arg(ref)));
            col_ = parsed->col;
            if (parsed->row > 0)
                row_ = parsed->row;
        }
        if (row_ < 1)
            row_ = 1;
        if (col_ > kMaxColumns)
            throw XlsxError(sheet_damaged(part_, QStringLiteral("列号超出范围")));

        const QString type = attribute(u"t");
        const int style = attribute(u"s").toInt();
        QString raw;
        bool has_raw = false;
        std::optional<QString> inline_text;
        while (!xml_.atEnd()) {
            const auto token = xml_.readNext();
            if (token == QXmlStreamReader::EndElement && xml_.name() == u"c")
                break;
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml_.name() == u"v") {
                raw = xml_.readElementText();
                has_raw = true;
            } else if (xml_.name() == u"is") {
                inline_text = xlsx_parts::read_rich_text(xml_);
            } else {
                xml_.skipCurrentElement(); // formulas and extensions
            }
        }
        store(convert(type, style, raw, has_raw, inline_text));
    }

    XlsxValue convert(const QString& type, int style, const QString& raw, bool has_raw,
                      const std::optional<QString>& inline_text) const
    {
        if (type == u"inlineStr")
            return inline_text ? XlsxValue(*inline_text) : XlsxValue{};
        if (!has_raw)
            return {};
        if (type == u"s") {
            bool ok = false;
            const int index = raw.trimmed().toInt(&ok);
            const QStringList& strings = *context_.shared_strings;
            if (!ok || index < 0 || index >= strings.size())
                throw XlsxError(sheet_damaged(part_, QStringLiteral("共享字符串编号无效：%1").arg(raw)));
            return strings[index];
        }
        if (type == u"str" || type == u"e")
            return xlsx_parts::unescape_ooxml(raw);
        if (type == u"b")
            return raw.trimmed() == u"1" || raw.trimmed().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
        if (type == u"d") {
            const QDateTime when = QDateTime::fromString(raw.trimmed(), Qt::ISODateWithMs);
            return when.isValid() ? XlsxValue(when) : XlsxValue(raw);
        }
        if (raw.trimmed().isEmpty())
            return {};
        const auto& kinds = *context_.style_kinds;
        const XlsxNumberKind kind = style >= 0 && style < static_cast<int>(kinds.size())
            ? kinds[static_cast<size_t>(style)]
            : XlsxNumberKind::Number;
        return number_value(raw.trimmed(), kind, context_);
    }

    void count_cells(std::int64_t n)
    {
        cells_ += n;
        if (cells_ > context_.limits.max_cells)
            throw XlsxError(
                QStringLiteral("工作表过大（超过 %1 个单元格），已拒绝读取").arg(context_.limits.max_cells));
    }

    // Hands a finished row on, padded to the used range when asked.
    void emit_row(int index, XlsxRow& row)
    {
        if (static_cast<int>(row.size()) < width_) {
            count_cells(width_ - static_cast<std::int64_t>(row.size()));
            row.resize(static_cast<size_t>(width_));
        }
        sink_(index, row);
        next_emit_ = index + 1;
    }

    void store(XlsxValue value)
    {
        if (xlsx_is_empty(value))
            return;
        const int index = row_ - 1;
        if (index != cur_index_) {
            if (index < cur_index_)
                throw XlsxError(sheet_damaged(part_, QStringLiteral("行顺序无效：%1").arg(row_)));
            if (cur_index_ >= 0)
                emit_row(cur_index_, cur_);
            for (int gap = next_emit_; gap < index; ++gap) {
                XlsxRow empty;
                emit_row(gap, empty);
            }
            cur_index_ = index;
            cur_.clear();
        }
        if (static_cast<int>(cur_.size()) < col_) {
            count_cells(col_ - static_cast<std::int64_t>(cur_.size()));
            cur_.resize(static_cast<size_t>(col_));
        }
        cur_[static_cast<size_t>(col_ - 1)] = std::move(value);
    }

    QXmlStreamReader xml_;
    const XlsxSheetContext& context_;
    QString part_;
    const XlsxRowSink& sink_;
    XlsxRow cur_;
    int cur_index_ = -1;
    int next_emit_ = 0;
    int width_ = 0;
    std::int64_t cells_ = 0;
    int row_ = 0;
    int col_ = 0;
};

} // namespace

QDateTime xlsx_serial_to_datetime(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466.0)
        return {};
    double days = std::floor(serial);
    qint64 ms = std::llround((serial - days) * kMsPerDay);
    if (ms >= kMsPerDay) {
        days += 1;
        ms -= kMsPerDay;
    }
    QDate base;
    if (date1904)
        base = QDate(1904, 1, 1);
    else
        base = days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30); // day 60 is the phantom 1900-02-29
    const QDate date = base.addDays(static_cast<qint64>(days));
    if (!date.isValid() || date.year() > 9999)
        return {};
    // Workbook times carry no zone; UTC keeps them clear of daylight-saving gaps.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

void for_each_sheet_row(const QByteArray& xml, const XlsxSheetContext& context, const QString& part,
                        const XlsxRowSink& sink)
{
    SheetReader(xml, context, part, sink).run();
}

std::vector<XlsxRow> parse_sheet_rows(const QByteArray& xml, const XlsxSheetContext& context, const QString& part)
{
    std::vector<XlsxRow> rows;
    for_each_sheet_row(xml, context, part, [&rows](int, XlsxRow& row) { rows.push_back(std::move(row)); });
    return rows;
}

} // namespace brindle

#include "xlsx/xlsx_reader.h"

#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_sheet_parser.h"
#include "xlsx/xlsx_zip_archive.h"

namespace brindle {
namespace {

const QString kDefaultWorkbook = QStringLiteral("xl/workbook.xml");

QString rels_part_of(const QString& part)
{
    return xlsx_parts::part_folder(part) + QStringLiteral("_rels/") + part.mid(xlsx_parts::part_folder(part).size())
        + QStringLiteral(".rels");
}

} // namespace

XlsxReader::XlsxReader(const QString& path, const XlsxLimits& limits)
    : zip_(std::make_unique<XlsxZipArchive>(path, limits)), limits_(limits)
{
    workbook_part_ = kDefaultWorkbook;
    if (const auto root_rels = zip_->read(QStringLiteral("_rels/.rels"))) {
        const QString target = xlsx_parts::find_relationship_target(
            *root_rels, QString(), QStringLiteral("/officeDocument"), QStringLiteral("_rels/.rels"));
        if (!target.isEmpty())
            workbook_part_ = target;
    }
    const auto workbook = zip_->read(workbook_part_);
    if (!workbook)
        throw XlsxError(QStringLiteral("不是有效的 Excel(.xlsx) 文件：找不到工作簿内容"));
    workbook_ = xlsx_parts::parse_workbook(*workbook, workbook_part_);
    const QString rels_part = rels_part_of(workbook_part_);
    if (const auto rels = zip_->read(rels_part))
        workbook_rels_ = xlsx_parts::parse_relationships(*rels, xlsx_parts::part_folder(workbook_part_), rels_part);
}

XlsxReader::~XlsxReader() = default;

QStringList XlsxReader::sheet_names() const
{
    QStringList names;
    for (const XlsxSheetEntry& sheet : workbook_.sheets)
        names << sheet.name;
    return names;
}

const QStringList& XlsxReader::shared_strings()
{
    if (!shared_strings_) {
        shared_strings_.emplace();
        QString part = QStringLiteral("xl/sharedStrings.xml");
        if (const auto rels = zip_->read(rels_part_of(workbook_part_))) {
            const QString found = xlsx_parts::find_relationship_target(*rels, xlsx_parts::part_folder(workbook_part_),
                                                                       QStringLiteral("/sharedStrings"), part);
            if (!found.isEmpty())
                part = found;
        }
        if (const auto xml = zip_->read(part))
            *shared_strings_ = xlsx_parts::parse_shared_strings(*xml, part);
    }
    return *shared_strings_;
}

const std::vector<XlsxNumberKind>& XlsxReader::style_kinds()
{
    if (!style_kinds_) {
        style_kinds_.emplace();
        QString part = QStringLiteral("xl/styles.xml");
        if (const auto rels = zip_->read(rels_part_of(workbook_part_))) {
            const QString found = xlsx_parts::find_relationship_target(*rels, xlsx_parts::part_folder(workbook_part_),
                                                                       QStringLiteral("/styles"), part);
            if (!found.isEmpty())
                part = found;
        }
        if (const auto xml = zip_->read(part))
            *style_kinds_ = xlsx_parts::parse_cell_number_kinds(*xml, part);
    }
    return *style_kinds_;
}

XlsxSheetContext XlsxReader::sheet_context(const QString& sheet_name, QByteArray& xml_out, QString& part_out)
{
    const XlsxSheetEntry* entry = nullptr;
    for (const XlsxSheetEntry& sheet : workbook_.sheets) {
        if (sheet.name == sheet_name) {
            entry = &sheet;
            break;
        }
    }
    if (!entry)
        throw XlsxError(QStringLiteral("工作簿里没有名为「%1」的工作表").arg(sheet_name));
    const auto target = workbook_rels_.find(entry->rel_id);
    if (target == workbook_rels_.end())
        throw XlsxError(QStringLiteral("Excel 文件已损坏：找不到工作表「%1」的内容").arg(sheet_name));
    const auto xml = zip_->read(target->second);
    if (!xml)
        throw XlsxError(QStringLiteral("Excel 文件已损坏：找不到工作表「%1」的内容").arg(sheet_name));
    XlsxSheetContext context;
    context.shared_strings = &shared_strings();
    context.style_kinds = &style_kinds();
    context.date1904 = workbook_.date1904;
    context.limits = limits_;
    xml_out = *xml;
    part_out = target->second;
    return context;
}

std::vector<XlsxRow> XlsxReader::read_rows(const QString& sheet_name)
{
    QByteArray xml;
    QString part;
    const XlsxSheetContext context = sheet_context(sheet_name, xml, part);
    return parse_sheet_rows(xml, context, part);
}

void XlsxReader::for_each_row(const QString& sheet_name, const XlsxReadOptions& options, const XlsxRowSink& sink)
{
    QByteArray xml;
    QString part;
    XlsxSheetContext context = sheet_context(sheet_name, xml, part);
    context.options = options;
    for_each_sheet_row(xml, context, part, sink);
}

void XlsxReader::require_workbook_name(const QString& path)
{
    static const char* const kSuffixes[] = {".xlsx", ".xlsm", ".xltx", ".xltm"};
    for (const char* suffix : kSuffixes)
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return;
    throw XlsxError(QStringLiteral("只能读取 .xlsx / .xlsm / .xltx / .xltm 格式的 Excel 文件"));
}

std::optional<std::vector<XlsxRow>> XlsxReader::read_first_sheet(const QString& path, const XlsxLimits& limits)
{
    XlsxReader reader(path, limits);
    const QStringList names = reader.sheet_names();
    if (names.isEmpty())
        return std::nullopt;
    return reader.read_rows(names.first());
}

} // namespace brindle

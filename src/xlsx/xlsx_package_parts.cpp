#include "xlsx/xlsx_package_parts.h"

#include "xlsx/xlsx_error.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace brindle::xlsx_parts {
namespace {

[[noreturn]] void fail(const QString& part, const QXmlStreamReader& xml)
{
    throw XlsxError(
        QStringLiteral("Excel 文件已损坏（%1 第 %2 行：%3）").arg(part).arg(xml.lineNumber()).arg(xml.errorString()));
}

void check(const QString& part, const QXmlStreamReader& xml)
{
    if (xml.hasError())
        fail(part, xml);
}

QString attribute(const QXmlStreamReader& xml, QStringView local_name)
{
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() == local_name)
            return a.value().toString();
    }
    return {};
}

bool truthy(const QString& value)
{
    return value == u"1" || value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

// Text of the <t> runs of the <si> or <is> element just entered; phonetic
// runs are left out.
QString read_string_item(QXmlStreamReader& xml)
{
    QString text;
    int depth = 0;
    int phonetic_depth = 0;
    bool in_text = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == u"rPh")
                ++phonetic_depth;
            else if (xml.name() == u"t")
                in_text = true;
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 0)
                break;
            --depth;
            if (xml.name() == u"rPh")
                --phonetic_depth;
            else if (xml.name() == u"t")
                in_text = false;
        } else if (token == QXmlStreamReader::Characters && in_text && phonetic_depth == 0) {
            text += xml.text();
        }
    }
    return unescape_ooxml(text);
}

} // namespace

QString read_rich_text(QXmlStreamReader& xml)
{
    return read_string_item(xml);
}

QString unescape_ooxml(const QString& text)
{
    if (!text.contains(u"_x"))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = escape.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(static_cast<char16_t>(m.captured(1).toUInt(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString part_folder(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString resolve_target(const QString& base_dir, const QString& target)
{
    QString joined = target.startsWith(u'/') ? target.mid(1) : base_dir + target;
    QStringList out;
    for (const QString& piece : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u".")
            continue;
        if (piece == u"..") {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out << piece;
    }
    return out.join(u'/');
}

std::map<QString, QString> parse_relationships(const QByteArray& data, const QString& base_dir, const QString& part)
{
    std::map<QString, QString> out;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
            if (attribute(xml, u"TargetMode").compare(QStringLiteral("External"), Qt::CaseInsensitive) == 0)
                continue;
            out[attribute(xml, u"Id")] = resolve_target(base_dir, attribute(xml, u"Target"));
        }
    }
    check(part, xml);
    return out;
}

QString find_relationship_target(const QByteArray& data, const QString& base_dir, const QString& type_suffix,
                                 const QString& part)
{
    QXmlStreamReader xml(data);
    QString found;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship" && found.isEmpty()
            && attribute(xml, u"Type").endsWith(type_suffix))
            found = resolve_target(base_dir, attribute(xml, u"Target"));
    }
    check(part, xml);
    return found;
}

XlsxWorkbookInfo parse_workbook(const QByteArray& data, const QString& part)
{
    XlsxWorkbookInfo info;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            info.date1904 = truthy(attribute(xml, u"date1904"));
        } else if (xml.name() == u"sheet") {
            // r:id lives in the relationships namespace; its local name is "id".
            info.sheets.push_back({attribute(xml, u"name"), attribute(xml, u"id")});
        }
    }
    check(part, xml);
    return info;
}

QStringList parse_shared_strings(const QByteArray& data, const QString& part)
{
    QStringList out;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si")
            out << read_string_item(xml);
    }
    check(part, xml);
    return out;
}

std::vector<XlsxNumberKind> parse_cell_number_kinds(const QByteArray& data, const QString& part)
{
    std::map<int, QString> custom;
    std::vector<XlsxNumberKind> kinds;
    QXmlStreamReader xml(data);
    bool in_cell_xfs = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"numFmt") {
                custom[attribute(xml, u"numFmtId").toInt()] = attribute(xml, u"formatCode");
            } else if (xml.name() == u"cellXfs") {
                in_cell_xfs = true;
            } else if (in_cell_xfs && xml.name() == u"xf") {
                const int id = attribute(xml, u"numFmtId").toInt();
                const auto it = custom.find(id);
                kinds.push_back(xlsx_number_kind(id, it == custom.end() ? QString() : it->second));
                xml.skipCurrentElement();
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            in_cell_xfs = false;
        }
    }
    check(part, xml);
    return kinds;
}

} // namespace brindle::xlsx_parts

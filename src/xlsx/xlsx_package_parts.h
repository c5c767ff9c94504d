#pragma once
// Parsers of the workbook-level parts of an xlsx package: the relationship
// lists, the workbook's sheet list, the shared strings and the cell styles'
// number formats. Each throws XlsxError when its XML is malformed.
#include "xlsx/xlsx_number_format.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QXmlStreamReader;

namespace brindle {

struct XlsxSheetEntry {
    QString name;
    QString rel_id;
};

struct XlsxWorkbookInfo {
    std::vector<XlsxSheetEntry> sheets; // tab order
    bool date1904 = false;
};

namespace xlsx_parts {

// Relationship id → target part name, resolved against `base_dir`
// (for example "xl/"); external targets are left out.
std::map<QString, QString> parse_relationships(const QByteArray& xml, const QString& base_dir, const QString& part);
// The target of the relationship whose type ends with `type_suffix`.
QString find_relationship_target(const QByteArray& xml, const QString& base_dir, const QString& type_suffix,
                                 const QString& part);
XlsxWorkbookInfo parse_workbook(const QByteArray& xml, const QString& part);
QStringList parse_shared_strings(const QByteArray& xml, const QString& part);
// For each cellXfs entry (the cell's "s" index): what its number format is.
std::vector<XlsxNumberKind> parse_cell_number_kinds(const QByteArray& xml, const QString& part);

// The text of the <si> or <is> element the reader has just entered, read
// up to its end tag.
QString read_rich_text(QXmlStreamReader& xml);
// Resolves "_xHHHH_" escapes of characters that XML cannot carry.
QString unescape_ooxml(const QString& text);
// The folder of a part name, with a trailing "/" ("" at the root).
QString part_folder(const QString& part);
// A target relative to `base_dir`, or absolute when it starts with "/".
QString resolve_target(const QString& base_dir, const QString& target);

} // namespace xlsx_parts
} // namespace brindle

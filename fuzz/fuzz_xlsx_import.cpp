// A workbook a user imports: the input holds the workbook's own parts -
// workbook.xml, two worksheets, the shared strings and the styles - split by
// "\n--part--\n"; they are stored (uncompressed, so that every mutation
// reaches the XML readers) into a package with fixed content types and
// relations, which the notepad, timetable and file-management imports then
// read. Each may refuse a workbook only by throwing (the pages catch it and
// show the text) or, for the file-management grid, by its error member.
#include "file_extract/fm_grid_workbook.h"
#include "notepad/notes_workbook.h"
#include "schedule_mode/schedule_workbook.h"

#include <QDir>
#include <QTemporaryDir>

#include <zip.h>

#include <array>
#include <exception>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(</Types>)";
constexpr std::string_view kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
constexpr std::string_view kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";
constexpr std::array<const char*, 5> kFuzzedParts = {
    "xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/sharedStrings.xml", "xl/styles.xml"};

void add_part(zipFile zip, const char* name, std::string_view bytes)
{
    zipOpenNewFileInZip(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, 0);
    zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
    zipCloseFileInZip(zip);
}

bool write_package(const std::string& path, std::string_view input)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    add_part(zip, "[Content_Types].xml", kContentTypes);
    add_part(zip, "_rels/.rels", kRootRels);
    add_part(zip, "xl/_rels/workbook.xml.rels", kWorkbookRels);
    constexpr std::string_view kSeparator = "\n--part--\n";
    for (const char* name : kFuzzedParts) {
        const std::size_t end = input.find(kSeparator);
        add_part(zip, name, input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + kSeparator.size());
    }
    return zipClose(zip, nullptr) == ZIP_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath("导入.xlsx");
    if (!write_package(QFile::encodeName(path).toStdString(),
                       std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    try {
        brindle::notepad_read_xlsx(path);
    } catch (const std::exception&) {
    }
    try {
        brindle::schedule_mode::import_config(path);
    } catch (const std::exception&) {
    }
    brindle::fm_read_workbook_rows(path, {"原文件名", "新文件名"});
    return 0;
}

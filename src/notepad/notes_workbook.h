#pragma once
// The notes workbook: notes leave and enter as an .xlsx file of one sheet with
// the columns title, content and creation time. The export writes every note
// (a locked one in plain text when the given password opens it, else with a
// placeholder); the import reads a workbook written here or by hand.
#include "Calendar/core/json_io.h"
#include "notepad/notepad_manager.h"
#include "xlsx/xlsx_value.h"

#include <QString>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

namespace brindle {

inline constexpr const char* NOTE_XLSX_SHEET = "记事本";
inline constexpr std::array<const char*, 3> NOTE_XLSX_HEADERS = {"标题", "事项", "创建时间"};
inline constexpr const char* NOTE_LOCKED_PLACEHOLDER = "（已加密，未导出内容）";

struct NoteHeadAliases {
    const char* key;
    std::vector<const char*> texts;
};
// Header texts accepted per column, in the order they are tested.
const std::vector<NoteHeadAliases>& _note_head_aliases();

struct NotesExportResult {
    int exported = 0;
    int locked_closed = 0;
    // Notes whose title or content passed a cell's limit and were cut to it:
    // the note's title as stored, and how many characters were left out.
    struct Cut {
        QString title;
        qsizetype dropped = 0;
    };
    std::vector<Cut> cut;
};

// Creates or replaces the workbook at `path`. Throws XlsxError with the text
// for the user.
NotesExportResult notepad_export_xlsx(const Json& notes, const QString& path, const QString& password = QString());

// The notes of the first sheet. Throws XlsxError with the text for the user.
std::vector<NoteImportItem> notepad_read_xlsx(const QString& path);

QString _note_cell_text(const XlsxValue& value);
// "标题", "事项", "创建时间" or "" for a header cell.
QString _note_head_key(const XlsxValue& value);

} // namespace brindle

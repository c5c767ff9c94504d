#pragma once
// The manager window's "导出" and "导入": file dialog, questions, the
// workbook functions (read and written on workers) and one message box per
// outcome, all over the main
// window (the manager puts itself in front again afterwards).
namespace brindle {

class NotepadFeature;

class NotesTransferCommands {
public:
    explicit NotesTransferCommands(NotepadFeature& feature) : feature_(feature) { }

    void export_notes();
    void import_notes();

private:
    NotepadFeature& feature_;
};

} // namespace brindle

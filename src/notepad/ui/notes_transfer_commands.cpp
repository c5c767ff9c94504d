#include "notepad/notes_transfer_commands.h"

#include "Calendar/core/widgets/zh_dialogs.h"
#include "notepad/note_record.h"
#include "notepad/notes_workbook.h"
#include "notepad/ui/note_write_failure_text.h"
#include "notepad/ui/notepad_feature.h"
#include "notepad/ui/notes_free_elsewhere.h"
#include "notepad/ui/notes_manager_window.h"
#include "xlsx/xlsx_writer.h"

#include <QDate>

namespace brindle {
namespace {

QString placeholder()
{
    return QString::fromUtf8(NOTE_LOCKED_PLACEHOLDER);
}

// The notes an export had to cut to the workbook's cell limit, named so
// that the user does not take the workbook for a whole copy.
QString cut_notes_text(const std::vector<NotesExportResult::Cut>& cut)
{
    if (cut.empty())
        return {};
    constexpr size_t kNamed = 10;
    QString text = QStringLiteral("\n\n其中 %1 条记事超过 Excel 单元格上限（%2 个字符），超出部分没有导出：")
                       .arg(cut.size())
                       .arg(kXlsxCellTextLimit);
    for (size_t i = 0; i < cut.size() && i < kNamed; ++i) {
        const QString title = cut[i].title.isEmpty() ? QStringLiteral("（无标题）") : cut[i].title.left(40);
        text += QStringLiteral("\n「%1」截去 %2 个字符").arg(title).arg(cut[i].dropped);
    }
    if (cut.size() > kNamed)
        text += QStringLiteral("\n……另有 %1 条").arg(cut.size() - kNamed);
    return text;
}

void tell_exported(QWidget* parent, const QString& path, const NotesExportOutcome& outcome)
{
    if (!outcome.result) {
        ZhMessageBox::warning(parent, QStringLiteral("导出失败"),
                              QStringLiteral("导出 Excel 失败：\n%1").arg(outcome.error));
        return;
    }
    const NotesExportResult& result = *outcome.result;
    QString message = QStringLiteral("已导出 %1 条记事到：\n%2").arg(result.exported).arg(path);
    if (result.locked_closed > 0)
        message +=
            QStringLiteral(
                "\n\n其中 %1 条加密记事没能解开（未输入密码或密码不同），事项列已写「%2」，标题与创建时间正常导出。")
                .arg(result.locked_closed)
                .arg(placeholder());
    message += cut_notes_text(result.cut);
    ZhMessageBox::information(parent, QStringLiteral("导出完成"), message);
}

// Whether the export's worker may read the list now: not while another
// export (the only other lender of the list) or a save reads it, nor while
// a read is about to replace it.
bool export_may_start(NotepadFeature& feature, QWidget* parent)
{
    const NotepadManager& store = feature.notepad_manager();
    QString why;
    if (feature.exporting())
        why = QStringLiteral("上一次导出还没有完成，请等它完成后再导出。");
    else if (store.saving())
        why = QStringLiteral("记事本正在保存刚才的修改，请等保存完成后再导出。");
    else if (store.loading())
        why = QStringLiteral("记事本正在载入，请等列表显示后再导出。");
    if (why.isEmpty())
        return true;
    ZhMessageBox::information(parent, QStringLiteral("请稍候"), why);
    return false;
}

// The manager in front of the main window again, once a command's last box is closed.
void bring_manager_forward(const QPointer<NotepadFeature>& feature)
{
    NotesManagerWindow* window = feature ? feature->notepad_window() : nullptr;
    if (window && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
}

// The rest of an import once its workbook is read: the question, the notes
// appended and the outcome once they are written.
void import_read_notes(NotepadFeature& feature, QWidget* parent, NotesWorkbookRead read)
{
    if (!read.batch) {
        ZhMessageBox::warning(parent, QStringLiteral("导入失败"),
                              QStringLiteral("读取 Excel 失败：\n%1").arg(read.error));
        return;
    }
    if (read.batch->read == 0) {
        ZhMessageBox::information(
            parent, QStringLiteral("没有可导入的数据"),
            QStringLiteral("这个文件里没找到记事。\n需要第一行是表头（至少要有一列叫「标题」或「事项」），"
                           "或者第一列放标题、第二列放事项。"));
        return;
    }
    NotepadManager& store = feature.notepad_manager();
    const int read_count = read.batch->read;
    const int answer = ZhMessageBox::question(
        parent, QStringLiteral("导入确认"),
        QStringLiteral("从该文件读到 %1 条记事。\n\n导入方式为「追加」：现有 %2 条会保留，新记事接在末尾。\n"
                       "（不支持撤销；建议先「导出」备份再导入。）\n\n继续导入？")
            .arg(read_count)
            .arg(store.notes().size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        free_notes_elsewhere(std::move(read.batch->records));
        return;
    }
    const int added = store.add_import(std::move(*read.batch));
    free_notes_elsewhere(store.take_dropped());
    NotesManagerWindow::refresh_callback(feature)();
    const QPointer<NotepadFeature> guard = &feature;
    const auto written = [guard, parent, added, read_count](bool saved) {
        if (!guard)
            return;
        NotepadManager& notes = guard->notepad_manager();
        if (!saved) {
            const QString text = note_write_failure_text(
                notes,
                {QStringLiteral("没有写入任何记事。\n若提示解密失败，请先「下载」或重新登录后再试。"),
                 QStringLiteral("没有写入任何记事。\n\n"), QStringLiteral("\n\n")});
            ZhMessageBox::warning(parent, QStringLiteral("导入失败"), text);
            return;
        }
        const QString tail = added == read_count
            ? QString()
            : QStringLiteral("\n（另有 %1 条内容为空，已跳过）").arg(read_count - added);
        ZhMessageBox::information(
            parent, QStringLiteral("导入完成"),
            QStringLiteral("已导入 %1 条记事，现在共 %2 条。%3").arg(added).arg(notes.notes().size()).arg(tail));
    };
    if (added > 0)
        store.when_written(written);
    else
        written(false);
}

} // namespace

void NotesTransferCommands::export_notes()
{
    QWidget* parent = feature_.main_window();
    if (!export_may_start(feature_, parent))
        return;
    const Json& notes = feature_.notepad_manager().notes();
    if (notes.empty()) {
        ZhMessageBox::information(parent, QStringLiteral("提示"), QStringLiteral("还没有记事可以导出。"));
        return;
    }
    const QString suggested =
        QStringLiteral("记事本_%1.xlsx").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    QString path =
        zh_get_save_file_name(parent, QStringLiteral("导出记事本"), suggested, QStringLiteral("Excel 文件 (*.xlsx)"));
    if (path.isEmpty())
        return;
    if (!path.toLower().endsWith(QStringLiteral(".xlsx")))
        path += QStringLiteral(".xlsx");

    int locked = 0;
    for (const Json& note : notes)
        locked += _note_is_locked(note) ? 1 : 0;
    QString password;
    if (locked > 0) {
        bool ok = false;
        password = zh_get_text(
            parent, QStringLiteral("导出加密记事"),
            QStringLiteral("有 %1 条记事设置了独立密码。\n\n输入密码可在导出时一并解密（各条需同一个密码）；\n"
                           "留空则这些记事只导出标题，事项列写「%2」。\n\n密码（可留空）：")
                .arg(locked)
                .arg(placeholder()),
            QLineEdit::Password, QString(), &ok);
        if (!ok)
            return;
    }
    // Asked again: a save or a read may have begun while the questions were open.
    if (!export_may_start(feature_, parent))
        return;
    // Its box sits on the main window, as the command's others do, and the
    // manager comes back in front of it afterwards.
    const QPointer<NotepadFeature> feature = &feature_;
    feature_.export_notes_in_background(path, password, [feature, parent, path](const NotesExportOutcome& outcome) {
        tell_exported(parent, path, outcome);
        bring_manager_forward(feature);
    });
}

void NotesTransferCommands::import_notes()
{
    QWidget* parent = feature_.main_window();
    if (feature_.reading_workbook()) {
        ZhMessageBox::information(parent, QStringLiteral("请稍候"),
                                  QStringLiteral("上一次导入还在读取 Excel 文件，请等它读完后再导入。"));
        return;
    }
    const QString path =
        zh_get_open_file_name(parent, QStringLiteral("导入记事本"), QString(), QStringLiteral("Excel 文件 (*.xlsx)"));
    if (path.isEmpty())
        return;
    const QPointer<NotepadFeature> feature = &feature_;
    feature_.read_workbook_in_background(path, [feature, parent](NotesWorkbookRead read) {
        import_read_notes(*feature, parent, std::move(read));
        bring_manager_forward(feature);
    });
}

} // namespace brindle

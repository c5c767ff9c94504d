#include "notepad/ui/note_editor_window.h"

#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "notepad/ui/note_find_dialogs.h"
#include "notepad/ui/note_write_failure_text.h"
#include "notepad/note_record.h"
#include "notepad/ui/note_find_dialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace brindle {
namespace {

// Unicode white space at both ends (blank lines and the ideographic space too).
QString editor_trim_unicode(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].isSpace())
        ++start;
    while (end > start && text[end - 1].isSpace())
        --end;
    return text.mid(start, end - start);
}

} // namespace

const std::vector<int>& NoteEditorWindow::font_sizes()
{
    static const std::vector<int> sizes = {6, 8, 10, 12, 14, 16, 18, 20, 22, 24};
    return sizes;
}

NoteEditorWindow::NoteEditorWindow(NotepadFeature& feature, std::optional<Json> note, std::function<void()> on_saved,
                                   std::optional<NoteLockContext> lock_ctx)
    : QDialog(nullptr), feature_(feature), on_saved_(std::move(on_saved)), lock_ctx_(std::move(lock_ctx))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(note ? QStringLiteral("编辑记事") : QStringLiteral("添加记事"));
    if (note)
        note_id_ = note_id(*note);
    apply_stored_size();
    connect(this, &QDialog::finished, this, [this] { _cleanup(); });

    QString text;
    if (note)
        text = lock_ctx_ ? lock_ctx_->content : note_text(*note, "content");
    build_ui(note ? note_text(*note, "title") : QString(), text);
    select_stored_font_size();

    ui_.autosave_timer = new QTimer(this);
    ui_.autosave_timer->setInterval(kAutosaveMs);
    connect(ui_.autosave_timer, &QTimer::timeout, this, [this] { do_save(false, true); });
    ui_.autosave_timer->start();
}

QString NoteEditorWindow::window_key() const
{
    return note_id_ ? QString::number(*note_id_) : QStringLiteral("__new__");
}

void NoteEditorWindow::apply_stored_size()
{
    if (Config* config = feature_.config()) {
        const Json size = config->get("notepad_edit_size");
        if (size.is_array() && size.size() == 2 && size[0].is_number() && size[1].is_number()) {
            const int w = static_cast<int>(size[0].get<double>());
            const int h = static_cast<int>(size[1].get<double>());
            if (w > 200 && h > 200) {
                resize(w, h);
                return;
            }
        }
    }
    resize(1000, 800);
}

void NoteEditorWindow::build_ui(const QString& title, const QString& text)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("标题:"), this));

    auto* title_row = new QHBoxLayout;
    ui_.title_edit = new QLineEdit(title, this);
    ui_.title_edit->setPlaceholderText(QStringLiteral("请输入标题"));
    title_row->addWidget(ui_.title_edit, 1);
    title_row->addWidget(new QLabel(QStringLiteral("字号:"), this));
    ui_.size_combo = new QComboBox(this);
    for (const int size : font_sizes())
        ui_.size_combo->addItem(QString::number(size), size);
    title_row->addWidget(ui_.size_combo);
    layout->addLayout(title_row);

    layout->addWidget(new QLabel(QStringLiteral("事项:"), this));
    ui_.text_edit = new QPlainTextEdit(this);
    ui_.text_edit->setPlaceholderText(QStringLiteral("请输入事项内容"));
    ui_.text_edit->setPlainText(text);
    ui_.text_edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui_.text_edit, &QWidget::customContextMenuRequested, this, &NoteEditorWindow::_notepad_ctx);
    layout->addWidget(ui_.text_edit, 1);

    auto* buttons = new QHBoxLayout;
    ui_.find_btn = new QPushButton(QStringLiteral("查找"), this);
    ui_.find_btn->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    ui_.replace_btn = new QPushButton(QStringLiteral("替换"), this);
    ui_.replace_btn->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    auto* top_btn = new QPushButton(QStringLiteral("顶部"), this);
    top_btn->setToolTip(QStringLiteral("将内容滚动条滚动到最顶部"));
    auto* bottom_btn = new QPushButton(QStringLiteral("底部"), this);
    bottom_btn->setToolTip(QStringLiteral("将内容滚动条滚动到最底部"));
    ui_.save_btn = new QPushButton(QStringLiteral("保存"), this);
    ui_.save_btn->setToolTip(QStringLiteral("保存当前内容，窗口保持打开（Ctrl+S）"));
    for (QPushButton* b : {ui_.find_btn, ui_.replace_btn, top_btn, bottom_btn, ui_.save_btn}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    auto* box = _zh_buttonbox(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this));
    buttons->addWidget(box);
    layout->addLayout(buttons);

    connect(ui_.find_btn, &QPushButton::clicked, this, [this] { find_text(this, ui_.text_edit); });
    connect(ui_.replace_btn, &QPushButton::clicked, this, [this] { replace_text(this, ui_.text_edit); });
    connect(top_btn, &QPushButton::clicked, this, [this] { ui_.text_edit->verticalScrollBar()->setValue(0); });
    connect(bottom_btn, &QPushButton::clicked, this,
            [this] { ui_.text_edit->verticalScrollBar()->setValue(ui_.text_edit->verticalScrollBar()->maximum()); });
    connect(ui_.save_btn, &QPushButton::clicked, this, [this] { do_save(false); });
    ui_.notepad_ctrl_s_shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    connect(ui_.notepad_ctrl_s_shortcut, &QShortcut::activated, this, [this] { do_save(false); });
    connect(box, &QDialogButtonBox::accepted, this, [this] { do_save(true); });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void NoteEditorWindow::select_stored_font_size()
{
    int stored = 12;
    if (Config* config = feature_.config()) {
        const Json value = config->get("notepad_font_size", 12);
        if (value.is_number())
            stored = static_cast<int>(value.get<double>());
    }
    int index = ui_.size_combo->findData(stored);
    if (index < 0)
        index = ui_.size_combo->findData(12);
    if (index < 0)
        index = 0;
    ui_.size_combo->setCurrentIndex(index);
    // Opening shows the stored size; only the user's own choice is written.
    apply_font_size(ui_.size_combo->currentData().toInt());
    connect(ui_.size_combo, &QComboBox::currentIndexChanged, this, [this](int) {
        const int size = ui_.size_combo->currentData().toInt();
        apply_font_size(size);
        if (Config* config = feature_.config(); config && size > 0)
            set_setting_or_tell(this, *config, "notepad_font_size", size, QStringLiteral("记事本字号"));
    });
}

void NoteEditorWindow::apply_font_size(int size)
{
    if (size <= 0)
        return;
    for (QWidget* field : {static_cast<QWidget*>(ui_.title_edit), static_cast<QWidget*>(ui_.text_edit)}) {
        QFont font = field->font();
        font.setPointSize(size);
        field->setFont(font);
    }
}

void NoteEditorWindow::_notepad_ctx(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("全选"), ui_.text_edit, &QPlainTextEdit::selectAll);
    menu.addAction(QStringLiteral("复制"), ui_.text_edit, &QPlainTextEdit::copy);
    menu.addAction(QStringLiteral("粘贴"), ui_.text_edit, &QPlainTextEdit::paste);
    menu.addAction(QStringLiteral("剪切"), ui_.text_edit, &QPlainTextEdit::cut);
    menu.addAction(QStringLiteral("删除"), this, [this] {
        QTextCursor cursor = ui_.text_edit->textCursor();
        if (cursor.hasSelection())
            cursor.removeSelectedText();
    });
    menu.exec(ui_.text_edit->mapToGlobal(pos));
}

bool NoteEditorWindow::do_save(bool close_after, bool silent)
{
    const QString title = editor_trim_unicode(ui_.title_edit->text());
    const QString text = editor_trim_unicode(ui_.text_edit->toPlainText());
    if (title.isEmpty()) {
        if (!silent)
            ZhMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("标题不能为空"));
        return false;
    }
    NotepadManager& store = feature_.notepad_manager();
    bool ok = false;
    std::optional<qint64> added;
    if (note_id_ && lock_ctx_) {
        ok = store.reencrypt_locked(*note_id_, title, text, lock_ctx_->key);
    } else if (note_id_) {
        Json fields = Json::object();
        fields["title"] = title.toStdString();
        fields["content"] = text.toStdString();
        ok = store.update_note(*note_id_, fields);
    } else if (const auto record = store.add_note(title, text)) {
        ok = true;
        added = note_id(*record);
    }
    if (!ok) {
        if (!silent)
            tell_save_failure();
        return false;
    }
    show_saving(store.being_written());
    const QPointer<NoteEditorWindow> guard(this);
    store.when_written([guard, added, close_after, silent](bool written) {
        if (guard)
            guard->finish_save(written, added, close_after, silent);
    });
    return true;
}

void NoteEditorWindow::tell_save_failure()
{
    const QString message = note_write_failure_text(
        feature_.notepad_manager(),
        {QStringLiteral("记事本加密保存失败（可能未登录或加密模块不可用）。\n请先登录云端账号后重试。"), QString(),
         QStringLiteral("\n\n")});
    ZhMessageBox::critical(this, QStringLiteral("保存失败"), message);
}

void NoteEditorWindow::show_saving(bool saving)
{
    saving_ = saving;
    const QString title = note_id_ ? QStringLiteral("编辑记事") : QStringLiteral("添加记事");
    setWindowTitle(saving ? title + QStringLiteral("（正在保存…）") : title);
    ui_.save_btn->setText(saving ? QStringLiteral("正在保存…") : QStringLiteral("保存"));
}

void NoteEditorWindow::reject()
{
    // The text stays until the store's save is in: a failed one undoes the change.
    if (saving_) {
        close_when_written_ = true;
        return;
    }
    QDialog::reject();
}

void NoteEditorWindow::closeEvent(QCloseEvent* event)
{
    // Not the window system's close but the program's, as it quits: a window
    // that stayed would cancel the quit. The save goes on, and the process's
    // end waits for it.
    if (saving_ && !event->spontaneous()) {
        saving_ = false;
        close_when_written_ = false;
    }
    QDialog::closeEvent(event);
}

void NoteEditorWindow::finish_save(bool written, std::optional<qint64> added, bool close_after, bool silent)
{
    const bool close_asked = std::exchange(close_when_written_, false);
    if (written && added) {
        note_id_ = added;
        feature_.unregister_editor(QStringLiteral("__new__"), this);
        feature_.register_editor(window_key(), this);
    }
    show_saving(false);
    if (!written) {
        // Said even to an autosave when the user is waiting for the window to close.
        if (!silent || close_asked)
            tell_save_failure();
        return;
    }
    if (on_saved_) {
        try {
            on_saved_();
        } catch (const std::exception&) {
            // The note is saved; only the list's refresh failed, and the
            // list reads the store again when next shown.
            _log_exc(QStringLiteral("NoteEditorWindow.on_saved"));
        }
    }
    if (close_after)
        accept();
    else if (close_asked)
        QDialog::reject();
}

void NoteEditorWindow::_cleanup()
{
    if (Config* config = feature_.config()) {
        // Only the editor's size is lost on a failure (the next one opens at
        // the stored or default size); no box while the window closes.
        const Json size = Json::array({width(), height()});
        save_setting_later([&] { config->set("notepad_edit_size", size); },
                           [](std::exception_ptr error) {
                               if (error)
                                   _log_exc(QStringLiteral("NoteEditorWindow.edit_size"), error);
                           });
    }
    feature_.unregister_editor(window_key(), this);
    deleteLater();
}

} // namespace brindle

#include "moc_note_editor_window.cpp"

// The set-password and unlock dialogs of the notepad.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "brindle_cloud/crypto/crypto_util.h"
#include "notepad/note_lock_crypto.h"
#include "notepad/ui/note_write_failure_text.h"
#include "notepad/ui/notepad_feature.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindle {
namespace {

const char* const kErrorStyle = "color:#c0392b;";

bool cipher_available(QWidget* main_window)
{
    if (has_fernet())
        return true;
    ZhMessageBox::warning(main_window, QStringLiteral("不可用"), QStringLiteral("加密模块不可用（OpenSSL 未安装）。"));
    return false;
}

QLineEdit* password_field(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    return field;
}

QLabel* error_label(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("error_label"));
    set_widget_style_sheet(label, QString::fromLatin1(kErrorStyle));
    return label;
}

QString key_failed_text()
{
    return QStringLiteral("加密记事失败：加密模块出错。");
}

void call_quietly(const std::function<void()>& fn)
{
    if (!fn)
        return;
    try {
        fn();
    } catch (const std::exception&) {
        // The lock change is stored already; only the list's refresh
        // failed, and the list reads the store again when next shown.
        _log_exc(QStringLiteral("notepad_lock.on_done"));
    }
}

// The words of a lock change once its save is in.
struct LockOutcomeWords {
    QString failed_title;
    QString done_title;
    QString done_text;
};

// Once the lock change's save is in: the failure in the dialog's error line
// (in a box when the dialog was closed meanwhile), or the success in a box,
// the caller's refresh and the dialog closed.
void tell_when_written(NotepadFeature& feature, QDialog* dialog, QLabel* error, std::function<QString()> failure,
                       LockOutcomeWords words, std::function<void()> on_done)
{
    const QPointer<QDialog> open(dialog);
    QWidget* main_window = feature.main_window();
    feature.notepad_manager().when_written([open, error, main_window, failure = std::move(failure),
                                            words = std::move(words), on_done = std::move(on_done)](bool written) {
        if (!written) {
            if (open)
                error->setText(failure());
            else
                ZhMessageBox::warning(main_window, words.failed_title, failure());
            return;
        }
        ZhMessageBox::information(open ? open.data() : main_window, words.done_title, words.done_text);
        call_quietly(on_done);
        if (open)
            open->accept();
    });
}

} // namespace

void NotepadFeature::_notepad_set_password_dialog(qint64 nid, std::function<void()> on_done)
{
    if (!cipher_available(main_window()))
        return;
    QWidget* parent = _notepad_msg_parent() ? _notepad_msg_parent() : main_window();
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("设置记事密码"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("为选中记事设置单独密码："), dialog));
    auto* warning = new QLabel(
        QStringLiteral("⚠ 密码用于加密该记事本并保存；密码不会被保存，遗忘将无法恢复，请务必牢记！"), dialog);
    warning->setWordWrap(true);
    set_widget_style_sheet(warning, QString::fromLatin1(kErrorStyle));
    layout->addWidget(warning);
    layout->addWidget(new QLabel(QStringLiteral("密码："), dialog));
    auto* first = password_field(QStringLiteral("输入密码"), dialog);
    layout->addWidget(first);
    layout->addWidget(new QLabel(QStringLiteral("确认密码："), dialog));
    auto* second = password_field(QStringLiteral("再次输入密码"), dialog);
    layout->addWidget(second);
    auto* error = error_label(dialog);
    layout->addWidget(error);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定加密"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(box);

    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, [=, this] {
        error->clear();
        const QString password = first->text();
        if (password.isEmpty()) {
            error->setText(QStringLiteral("密码不能为空"));
            return;
        }
        if (password != second->text()) {
            error->setText(QStringLiteral("两次输入的密码不一致"));
            return;
        }
        QByteArray salt;
        try {
            salt = cloud::random_bytes(16);
        } catch (const std::exception&) {
            error->setText(key_failed_text());
            return;
        }
        // The key is made on a worker; the note is locked as it stands when it is in.
        QPushButton* ok = box->button(QDialogButtonBox::Ok);
        ok->setEnabled(false);
        derive_note_key(dialog, password, salt, [=, this](std::optional<QByteArray> key) {
            ok->setEnabled(true);
            if (!key) {
                error->setText(key_failed_text());
                return;
            }
            const auto failure = [this] {
                return note_write_failure_text(notepad_manager_,
                                               {QStringLiteral("加密失败（写盘错误或未登录）"),
                                                QStringLiteral("加密失败："), QStringLiteral("：")});
            };
            if (!notepad_manager_.lock_note_with_key(nid, salt, *key)) {
                error->setText(failure());
                return;
            }
            tell_when_written(*this, dialog, error, failure,
                              {QStringLiteral("加密失败"), QStringLiteral("已加密"),
                               QStringLiteral("该记事已加密保存。\n事项列将只显示「**」，需输入密码才能查看/编辑。")},
                              on_done);
        });
    });
    exec_dialog(dialog);
}

void NotepadFeature::_notepad_unlock_dialog(qint64 nid, std::function<void()> on_done)
{
    if (!cipher_available(main_window()))
        return;
    QWidget* parent = _notepad_msg_parent() ? _notepad_msg_parent() : main_window();
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("解密记事"));
    dialog->setModal(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("该记事已加密，输入密码以解密："), dialog));
    auto* field = password_field(QStringLiteral("输入密码"), dialog);
    layout->addWidget(field);
    auto* error = error_label(dialog);
    layout->addWidget(error);
    auto* row = new QHBoxLayout;
    auto* open_btn = new QPushButton(QStringLiteral("临时解密"), dialog);
    auto* remove_btn = new QPushButton(QStringLiteral("取消加密"), dialog);
    auto* cancel_btn = new QPushButton(QStringLiteral("取消"), dialog);
    for (QPushButton* b : {open_btn, remove_btn, cancel_btn}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);

    QObject::connect(cancel_btn, &QPushButton::clicked, dialog, &QDialog::reject);
    // Enter in the field opens the note, the dialog's main action.
    QObject::connect(field, &QLineEdit::returnPressed, open_btn, &QPushButton::click);
    // The key of the password typed is made on a worker, then `then` runs
    // with it once it opens the note as the note stands by then.
    const auto with_key = [=, this](std::function<void(const QByteArray& key)> then) {
        error->clear();
        const auto salt = notepad_manager_.lock_salt(nid);
        if (!salt) {
            error->setText(QStringLiteral("密码错误"));
            return;
        }
        open_btn->setEnabled(false);
        remove_btn->setEnabled(false);
        derive_note_key(dialog, field->text(), *salt, [=, this](std::optional<QByteArray> key) {
            open_btn->setEnabled(true);
            remove_btn->setEnabled(true);
            if (!key || !notepad_manager_.key_opens_lock(nid, *key)) {
                error->setText(QStringLiteral("密码错误"));
                return;
            }
            then(*key);
        });
    };
    QObject::connect(open_btn, &QPushButton::clicked, dialog, [=, this] {
        with_key([=, this](const QByteArray& key) {
            const auto plain = notepad_manager_.decrypt_locked_with_key(nid, key);
            if (!plain) {
                error->setText(QStringLiteral("解密失败"));
                return;
            }
            dialog->accept();
            const Json* note = notepad_manager_.find_note(nid);
            if (note)
                notepad_edit_dialog(*note, on_done, NoteLockContext{key, *plain});
        });
    });
    QObject::connect(remove_btn, &QPushButton::clicked, dialog, [=, this] {
        with_key([=, this](const QByteArray& key) {
            const auto failure = [this] {
                const auto& why = notepad_manager_.save_error();
                return why ? QStringLiteral("取消加密失败：") + *why : QStringLiteral("取消加密失败");
            };
            if (!notepad_manager_.cancel_lock_with_key(nid, key)) {
                error->setText(failure());
                return;
            }
            tell_when_written(*this, dialog, error, failure,
                              {QStringLiteral("取消加密失败"), QStringLiteral("已取消加密"),
                               QStringLiteral("该记事已恢复为明文保存，事项列将正常显示内容。")},
                              on_done);
        });
    });
    exec_dialog(dialog);
}

} // namespace brindle

#include "Calendar/core/widgets/zh_dialogs.h"

#include "Calendar/core/widgets/dialog_exec.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

namespace brindle {

const std::array<std::pair<QMessageBox::StandardButton, const char*>, 14> _BTN_ZH = {{
    {QMessageBox::Ok, "确定"},
    {QMessageBox::Cancel, "取消"},
    {QMessageBox::Yes, "确定"},
    {QMessageBox::No, "取消"},
    {QMessageBox::Close, "关闭"},
    {QMessageBox::Save, "保存"},
    {QMessageBox::Open, "打开"},
    {QMessageBox::Discard, "丢弃"},
    {QMessageBox::Abort, "中止"},
    {QMessageBox::Retry, "重试"},
    {QMessageBox::Ignore, "忽略"},
    {QMessageBox::Apply, "应用"},
    {QMessageBox::Reset, "重置"},
    {QMessageBox::Help, "帮助"},
}};

namespace {

const std::array<std::pair<QDialogButtonBox::StandardButton, const char*>, 10> kButtonBoxZh = {{
    {QDialogButtonBox::Ok, "确定"},
    {QDialogButtonBox::Cancel, "取消"},
    {QDialogButtonBox::Close, "关闭"},
    {QDialogButtonBox::Save, "保存"},
    {QDialogButtonBox::Open, "打开"},
    {QDialogButtonBox::Yes, "确定"},
    {QDialogButtonBox::No, "取消"},
    {QDialogButtonBox::Apply, "应用"},
    {QDialogButtonBox::Reset, "重置"},
    {QDialogButtonBox::Help, "帮助"},
}};

QStringList run_file_dialog(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                            QFileDialog::FileMode mode, QFileDialog::AcceptMode accept_mode, const QString& accept_text)
{
    auto* dialog = new QFileDialog(parent, caption, dir, filter);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept_mode);
    if (mode == QFileDialog::Directory)
        dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, accept_text);
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    if (exec_dialog(dialog) != QDialog::Accepted)
        return {};
    return dialog->selectedFiles();
}

QInputDialog* new_input_dialog(QWidget* parent, const QString& title, const QString& label)
{
    auto* dialog = new QInputDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    dialog->setOkButtonText(QStringLiteral("确定"));
    dialog->setCancelButtonText(QStringLiteral("取消"));
    return dialog;
}

bool run_input_dialog(QInputDialog* dialog, bool* ok)
{
    const bool accepted = exec_dialog(dialog) == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted;
}

} // namespace

int _zh_msgbox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
               QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    auto* box = new QMessageBox(parent);
    box->setIcon(icon);
    box->setWindowTitle(title);
    // Every box's text is plain: the names and messages it quotes are shown
    // as typed, never taken for markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    for (const auto& [button, label] : _BTN_ZH) {
        if (buttons & button)
            box->addButton(button)->setText(QString::fromUtf8(label));
    }
    if (default_button != QMessageBox::NoButton)
        box->setDefaultButton(default_button);
    return exec_dialog(box);
}

QDialogButtonBox* _zh_buttonbox(QDialogButtonBox* bb)
{
    if (!bb)
        return nullptr;
    for (const auto& [kind, label] : kButtonBoxZh) {
        if (QPushButton* button = bb->button(kind))
            button->setText(QString::fromUtf8(label));
    }
    return bb;
}

int ZhMessageBox::information(QWidget* parent, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    return _zh_msgbox(QMessageBox::Information, parent, title, text, buttons, default_button);
}

int ZhMessageBox::warning(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    return _zh_msgbox(QMessageBox::Warning, parent, title, text, buttons, default_button);
}

int ZhMessageBox::critical(QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    return _zh_msgbox(QMessageBox::Critical, parent, title, text, buttons, default_button);
}

int ZhMessageBox::question(QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button)
{
    return _zh_msgbox(QMessageBox::Question, parent, title, text, buttons, default_button);
}

QColor _zh_get_color(const QColor& initial, QWidget* parent, const QString& title,
                     QColorDialog::ColorDialogOptions options)
{
    auto* dialog = new QColorDialog(initial, parent);
    // The buttons relabelled below exist only in Qt's own dialog.
    dialog->setOptions(options | QColorDialog::DontUseNativeDialog);
    if (!title.isEmpty())
        dialog->setWindowTitle(title);
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        const QString text = button->text();
        if (text == QLatin1String("OK") || text == QLatin1String("&OK"))
            button->setText(QStringLiteral("确定"));
        else if (text == QLatin1String("Cancel") || text == QLatin1String("&Cancel"))
            button->setText(QStringLiteral("取消"));
        else if (text.contains(QLatin1String("Pick")))
            button->setText(QStringLiteral("拾取屏幕颜色"));
    }
    if (exec_dialog(dialog) != QDialog::Accepted)
        return QColor();
    return dialog->selectedColor();
}

QString zh_get_open_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return run_file_dialog(parent, caption, dir, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen,
                           QStringLiteral("打开"))
        .value(0);
}

QString zh_get_save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return run_file_dialog(parent, caption, dir, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave,
                           QStringLiteral("保存"))
        .value(0);
}

QString zh_get_existing_directory(QWidget* parent, const QString& caption, const QString& dir)
{
    return run_file_dialog(parent, caption, dir, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen,
                           QStringLiteral("选择"))
        .value(0);
}

QString zh_get_text(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode mode,
                    const QString& text, bool* ok)
{
    QInputDialog* dialog = new_input_dialog(parent, title, label);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(mode);
    dialog->setTextValue(text);
    return run_input_dialog(dialog, ok) ? dialog->textValue() : QString();
}

QString zh_get_multi_line_text(QWidget* parent, const QString& title, const QString& label, const QString& text,
                               bool* ok)
{
    QInputDialog* dialog = new_input_dialog(parent, title, label);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setOption(QInputDialog::UsePlainTextEditForTextInput);
    dialog->setTextValue(text);
    return run_input_dialog(dialog, ok) ? dialog->textValue() : QString();
}

} // namespace brindle

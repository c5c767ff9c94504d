#include "Calendar/hotkeys/shortcut_settings_dialog.h"

#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/hotkeys/shortcut_table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace brindle {

namespace {

const char* const TIP_TEXT =
    "点击右侧输入框后直接按目标按键即可录制；留空表示不绑定该动作（Esc 为固定键，不参与自定义）。\n"
    "「打开文件搜索」用带 Ctrl / Alt 的组合键时会注册为**系统级热键**——程序窗口最小化、或正在用别的软件时按下，"
    "都能把窗口显示出来并切到文件搜索页；单功能键（如 F4）与多段序列只在窗口内生效。";

const char* const NO_SYSTEM_WIDE_TEXT =
    "当前显示环境不支持系统级热键与全局「双击 Ctrl」，所有按键只在本程序窗口激活时生效。";

// The tip as rich text: "**word**" is shown bold, line ends become breaks.
QString tip_rich_text(const QString& plain)
{
    const QStringList parts = plain.split(QStringLiteral("**"));
    QString html;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString escaped = parts[i].toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        if (i % 2 == 0)
            html += escaped;
        else if (i + 1 < parts.size())
            html += QStringLiteral("<b>%1</b>").arg(escaped);
        else // an unpaired "**" stays as it was written
            html += QStringLiteral("**") + escaped;
    }
    return html;
}

// A start value as editor text: a missing or empty value is "".
QString start_text(const Json& value)
{
    if (value.is_null())
        return QString();
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).trimmed();
    return QString::fromStdString(value.dump()).trimmed();
}

// Esc is the program's fixed key (it closes what is open): a binding that
// holds it without a modifier, alone or as a step of a sequence, would
// never reach its action.
bool takes_bare_esc(const QString& text)
{
    const QKeySequence sequence(text, QKeySequence::PortableText);
    for (int i = 0; i < sequence.count(); ++i) {
        if (sequence[i].key() == Qt::Key_Escape && sequence[i].keyboardModifiers() == Qt::NoModifier)
            return true;
    }
    return false;
}

} // namespace

const std::array<const char*, 6> ShortcutSettingsDialog::_MODIFIER_ONLY{"Ctrl", "Alt",     "Shift",
                                                                        "Meta", "Control", "Win"};

ShortcutSettingsDialog::ShortcutSettingsDialog(QWidget* parent, const Json& current, bool system_wide)
    : QDialog(parent), cur_(shortcut_defaults())
{
    if (current.is_object()) {
        for (const auto& [key, value] : current.items()) {
            if (cur_.contains(key))
                cur_[key] = value;
        }
    }

    setWindowTitle(QStringLiteral("快捷键设置"));
    setModal(true);
    setMinimumWidth(520);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 12);
    root->setSpacing(8);

    auto* tip = new QLabel(tip_rich_text(QString::fromUtf8(TIP_TEXT)), this);
    tip->setTextFormat(Qt::RichText);
    tip->setWordWrap(true);
    root->addWidget(tip);
    if (!system_wide) {
        auto* note = new QLabel(QString::fromUtf8(NO_SYSTEM_WIDE_TEXT), this);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        note->setObjectName(QStringLiteral("system_wide_unavailable"));
        root->addWidget(note);
    }

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(2, 1);
    grid->addWidget(new QLabel(QStringLiteral("动作"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("按键"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("说明"), this), 0, 2);
    int row = 1;
    for (const ShortcutRow& r : shortcut_rows()) {
        grid->addWidget(new QLabel(QString::fromUtf8(r.action_name), this), row, 0);
        auto* edit = new QKeySequenceEdit(this);
        edit->setMinimumWidth(190);
        edit->setToolTip(QStringLiteral("点进来后直接按按键组合；留空=不绑定"));
        const QString text = start_text(cur_.value(r.key, Json()));
        if (!text.isEmpty())
            edit->setKeySequence(QKeySequence(text, QKeySequence::PortableText));
        grid->addWidget(edit, row, 1);
        auto* description = new QLabel(QString::fromUtf8(r.description), this);
        description->setWordWrap(true);
        grid->addWidget(description, row, 2);
        edits_[r.key] = edit;
        ++row;
    }
    root->addLayout(grid);

    auto* buttons = new QHBoxLayout();
    ui_.btn_reset = new QPushButton(QStringLiteral("恢复默认"), this);
    ui_.btn_ok = new QPushButton(QStringLiteral("保存"), this);
    ui_.btn_cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(ui_.btn_reset);
    buttons->addStretch(1);
    buttons->addWidget(ui_.btn_ok);
    buttons->addWidget(ui_.btn_cancel);
    root->addLayout(buttons);

    // Enter saves; it never wipes the edited keys back to the defaults.
    keep_enter_off({ui_.btn_reset});
    ui_.btn_ok->setDefault(true);
    connect(ui_.btn_reset, &QPushButton::clicked, this, [this] { _on_reset(); });
    connect(ui_.btn_ok, &QPushButton::clicked, this, [this] { _on_save(); });
    connect(ui_.btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QKeySequenceEdit* ShortcutSettingsDialog::editor(const std::string& key) const
{
    const auto found = edits_.find(key);
    return found == edits_.end() ? nullptr : found->second;
}

Json ShortcutSettingsDialog::values() const
{
    Json out = cur_;
    for (const ShortcutRow& r : shortcut_rows()) {
        QString text;
        if (const QKeySequenceEdit* edit = editor(r.key)) {
            const QKeySequence seq = edit->keySequence();
            if (!seq.isEmpty())
                text = seq.toString(QKeySequence::PortableText);
        }
        out[r.key] = text.toStdString();
    }
    out["file_search_dblctrl"] = true;
    return out;
}

void ShortcutSettingsDialog::_on_reset()
{
    for (const ShortcutRow& r : shortcut_rows()) {
        QKeySequenceEdit* edit = editor(r.key);
        if (!edit)
            continue;
        const QString text = start_text(shortcut_defaults().value(r.key, Json()));
        edit->setKeySequence(text.isEmpty() ? QKeySequence() : QKeySequence(text, QKeySequence::PortableText));
    }
}

void ShortcutSettingsDialog::_on_save()
{
    result_.reset();
    const Json result = values();
    QStringList errors;
    std::map<QString, QString> first_user; // binding text → action name
    for (const ShortcutRow& r : shortcut_rows()) {
        const QString action = QString::fromUtf8(r.action_name);
        const QString text = start_text(result.value(r.key, Json()));
        if (text.isEmpty())
            continue;
        const bool modifier_only = std::any_of(_MODIFIER_ONLY.begin(), _MODIFIER_ONLY.end(),
                                               [&](const char* m) { return text == QLatin1String(m); });
        if (modifier_only) {
            errors << QStringLiteral("「%1」不能只绑定修饰键（%2），请加上字母/功能键。").arg(action, text);
            continue;
        }
        if (takes_bare_esc(text)) {
            errors << QStringLiteral("「%1」不能绑定 %2：Esc 为固定键，不参与自定义，请换一个按键。").arg(action, text);
            continue;
        }
        const auto used = first_user.find(text);
        if (used != first_user.end()) {
            errors << QStringLiteral("按键 %1 同时绑给了「%2」和「%3」。").arg(text, used->second, action);
            continue;
        }
        first_user[text] = action;
    }
    if (!errors.isEmpty()) {
        ZhMessageBox::warning(this, QStringLiteral("快捷键设置"), errors.join(QLatin1Char('\n')));
        return;
    }
    result_ = result;
    accept();
}

} // namespace brindle

#include "moc_shortcut_settings_dialog.cpp"

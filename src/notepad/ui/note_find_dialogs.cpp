#include "notepad/ui/note_find_dialogs.h"

#include "Calendar/core/widgets/dialog_exec.h"
#include "notepad/ui/note_text_search.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace brindle {
namespace {

QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

void find_text(QWidget* editor_window, QPlainTextEdit* text_edit)
{
    auto* dialog = new QDialog(editor_window);
    dialog->setWindowTitle(QStringLiteral("查找"));
    dialog->setModal(true);
    dialog->resize(520, 120);
    auto* layout = new QVBoxLayout(dialog);
    auto* row1 = new QHBoxLayout;
    auto* field = new QLineEdit(dialog);
    field->setPlaceholderText(QStringLiteral("输入要查找的事项内容"));
    auto* count_label = new QLabel(dialog);
    count_label->setObjectName(QStringLiteral("count_label"));
    row1->addWidget(field, 1);
    row1->addWidget(count_label);
    layout->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    auto* next_btn = button(QStringLiteral("查找下一个"), dialog);
    auto* prev_btn = button(QStringLiteral("查找上一个"), dialog);
    auto* mark_btn = button(QStringLiteral("全部标记"), dialog);
    auto* close_btn = button(QStringLiteral("关闭"), dialog);
    row2->addWidget(next_btn);
    row2->addWidget(prev_btn);
    row2->addWidget(mark_btn);
    row2->addStretch(1);
    row2->addWidget(close_btn);
    layout->addLayout(row2);

    auto search = std::make_shared<NoteTextSearch>(text_edit);
    QPointer<QPlainTextEdit> edit = text_edit;
    QObject::connect(field, &QLineEdit::returnPressed, dialog, [=] { search->find_next(field->text()); });
    QObject::connect(next_btn, &QPushButton::clicked, dialog, [=] { search->find_next(field->text()); });
    QObject::connect(prev_btn, &QPushButton::clicked, dialog, [=] { search->find_prev(field->text()); });
    QObject::connect(mark_btn, &QPushButton::clicked, dialog, [=] {
        const int count = search->highlight_all(field->text());
        if (count >= 0)
            count_label->setText(QStringLiteral("共 %1 处").arg(count));
    });
    QObject::connect(close_btn, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::finished, dialog, [=] {
        if (edit)
            search->clear_marks();
    });
    exec_dialog(dialog);
}

void replace_text(QWidget* editor_window, QPlainTextEdit* text_edit)
{
    auto* dialog = new QDialog(editor_window);
    dialog->setWindowTitle(QStringLiteral("替换"));
    dialog->setModal(true);
    dialog->resize(520, 170);
    auto* layout = new QVBoxLayout(dialog);
    auto* grid = new QGridLayout;
    auto* field = new QLineEdit(dialog);
    auto* replacement = new QLineEdit(dialog);
    replacement->setObjectName(QStringLiteral("replacement"));
    grid->addWidget(new QLabel(QStringLiteral("查找:"), dialog), 0, 0);
    grid->addWidget(field, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("替换为:"), dialog), 1, 0);
    grid->addWidget(replacement, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* info = new QLabel(dialog);
    info->setObjectName(QStringLiteral("info_label"));
    layout->addWidget(info);
    auto* row = new QHBoxLayout;
    auto* one_btn = button(QStringLiteral("替换"), dialog);
    auto* all_btn = button(QStringLiteral("全部替换"), dialog);
    auto* close_btn = button(QStringLiteral("关闭"), dialog);
    row->addWidget(one_btn);
    row->addWidget(all_btn);
    row->addStretch(1);
    row->addWidget(close_btn);
    layout->addLayout(row);

    auto search = std::make_shared<NoteTextSearch>(text_edit);
    QObject::connect(one_btn, &QPushButton::clicked, dialog, [=] {
        if (!search->replace_next(field->text(), replacement->text()))
            info->setText(QStringLiteral("未找到匹配内容"));
    });
    QObject::connect(all_btn, &QPushButton::clicked, dialog, [=] {
        const int count = search->replace_all(field->text(), replacement->text());
        if (count >= 0)
            info->setText(QStringLiteral("共替换 %1 处").arg(count));
    });
    QObject::connect(close_btn, &QPushButton::clicked, dialog, &QDialog::accept);
    exec_dialog(dialog);
}

} // namespace brindle

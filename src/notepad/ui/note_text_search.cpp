#include "notepad/ui/note_text_search.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace brindle {

void NoteTextSearch::find_next(const QString& needle)
{
    if (needle.isEmpty())
        return;
    QTextDocument* doc = edit_->document();
    QTextCursor hit = doc->find(needle, edit_->textCursor().position());
    if (hit.isNull())
        hit = doc->find(needle, 0);
    if (hit.isNull())
        return;
    edit_->setTextCursor(hit);
    edit_->ensureCursorVisible();
}

void NoteTextSearch::find_prev(const QString& needle)
{
    if (needle.isEmpty())
        return;
    QTextDocument* doc = edit_->document();
    const QTextCursor cursor = edit_->textCursor();
    const int start = cursor.hasSelection() ? cursor.selectionStart() - 1 : cursor.position();
    QTextCursor hit = doc->find(needle, start, QTextDocument::FindBackward);
    if (hit.isNull())
        hit = doc->find(needle, doc->characterCount(), QTextDocument::FindBackward);
    if (hit.isNull())
        return;
    edit_->setTextCursor(hit);
    edit_->ensureCursorVisible();
}

int NoteTextSearch::highlight_all(const QString& needle)
{
    if (needle.isEmpty()) {
        clear_marks();
        return -1;
    }
    QList<QTextEdit::ExtraSelection> marks;
    QTextDocument* doc = edit_->document();
    int position = 0;
    for (;;) {
        const QTextCursor hit = doc->find(needle, position);
        if (hit.isNull())
            break;
        QTextEdit::ExtraSelection mark;
        mark.cursor = hit;
        mark.format.setBackground(QColor(QStringLiteral("#ffe74c")));
        mark.format.setForeground(QColor(QStringLiteral("#000000")));
        marks << mark;
        position = hit.selectionEnd();
    }
    edit_->setExtraSelections(marks);
    return static_cast<int>(marks.size());
}

void NoteTextSearch::clear_marks()
{
    edit_->setExtraSelections({});
}

bool NoteTextSearch::replace_next(const QString& needle, const QString& replacement)
{
    if (needle.isEmpty())
        return true;
    QTextCursor cursor = edit_->textCursor();
    if (cursor.hasSelection() && cursor.selectedText().compare(needle, Qt::CaseInsensitive) == 0) {
        cursor.insertText(replacement);
        edit_->setTextCursor(cursor);
    }
    QTextDocument* doc = edit_->document();
    QTextCursor hit = doc->find(needle, edit_->textCursor().position());
    if (hit.isNull())
        hit = doc->find(needle, 0);
    if (hit.isNull())
        return false;
    edit_->setTextCursor(hit);
    edit_->ensureCursorVisible();
    return true;
}

int NoteTextSearch::replace_all(const QString& needle, const QString& replacement)
{
    if (needle.isEmpty())
        return -1;
    QTextDocument* doc = edit_->document();
    int count = 0;
    int position = 0;
    for (;;) {
        QTextCursor hit = doc->find(needle, position);
        if (hit.isNull())
            break;
        hit.beginEditBlock();
        hit.insertText(replacement);
        hit.endEditBlock();
        position = hit.position();
        ++count;
    }
    QTextCursor start(doc);
    start.movePosition(QTextCursor::Start);
    edit_->setTextCursor(start);
    return count;
}

} // namespace brindle

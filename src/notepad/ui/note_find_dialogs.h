#pragma once
// The modal find and replace dialogs of a note editor.
class QPlainTextEdit;
class QWidget;

namespace brindle {

void find_text(QWidget* editor_window, QPlainTextEdit* text_edit);
void replace_text(QWidget* editor_window, QPlainTextEdit* text_edit);

} // namespace brindle

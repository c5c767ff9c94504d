#pragma once
// Find, mark and replace on a note's text field with the document search's
// default options: letters match regardless of case, hits may lie inside
// words, and a search never overlaps the hit it continues from.
#include <QString>

class QPlainTextEdit;

namespace brindle {

class NoteTextSearch {
public:
    explicit NoteTextSearch(QPlainTextEdit* edit) : edit_(edit) { }

    // Selects the next hit after the cursor, wrapping to the start.
    void find_next(const QString& needle);
    // Selects the last hit before the selection's start (or the cursor),
    // wrapping to the end.
    void find_prev(const QString& needle);
    // Marks every hit; the number of hits, or -1 (marks removed) for an
    // empty search text.
    int highlight_all(const QString& needle);
    void clear_marks();
    // Replaces a selected hit, then selects the next one; false when no hit
    // is left to select.
    bool replace_next(const QString& needle, const QString& replacement);
    // Replaces every hit, one undo step each; the count.
    int replace_all(const QString& needle, const QString& replacement);

private:
    QPlainTextEdit* edit_;
};

} // namespace brindle

#pragma once
// What the result actions reach of the search page they act on: its table,
// its status line, the checked set it keeps across searches, the index, the
// preview and a new search after files changed.
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>

class QWidget;

namespace brindle {

class FileIndexStore;
class ResultTable;

class ResultActionsPage {
public:
    virtual ResultTable* result_table() const = 0;
    // The window dialogs are parented to; null before the page is built.
    virtual QWidget* page_window() const = 0;
    virtual void show_action_status(const QString& text) = 0;
    // Path keys of the checked rows.
    virtual QSet<QString>& checked_paths() = 0;
    virtual FileIndexStore* file_index() const = 0;
    // A row's file was renamed in place: the page's own record of the rows
    // follows it.
    virtual void row_renamed(const QString& old_path, const QString& new_path) = 0;
    // Shows the preview of the rows now selected.
    virtual void refresh_preview() = 0;
    virtual void search_again() = 0;
    // The index refused to record the user's change of `paths` (renamed or
    // deleted on disk all the same), after the rows took it: their roots are
    // built again at the next search. Returns what the action's line adds
    // to say so.
    virtual QString index_edit_failed(const QStringList& paths, const std::exception_ptr& error) = 0;

protected:
    ~ResultActionsPage() = default;
};

} // namespace brindle

#pragma once
// The notes manager: a free-standing window listing every note, with add,
// edit, delete, lock and unlock, cloud upload and download, workbook import
// and export, and the switch of the status-bar button. The table is refreshed
// from the store's list through a model and the window is always looked up
// anew, so callbacks that outlive the window do nothing.
#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class QTableView;

namespace brindle {

class NotepadFeature;
class NotesTableModel;
class NotesTransferCommands;

class NotesManagerWindow : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesManagerWindow)
public:
    explicit NotesManagerWindow(NotepadFeature& feature);
    ~NotesManagerWindow() override;

    // A refresh callback for other windows: finds the live manager, if any.
    static std::function<void()> refresh_callback(NotepadFeature& feature);
    void refresh_table();
    // The title says so while a save of the notebook is being written.
    void show_saving(bool saving);

    // The widgets the tests look at and click; the pointers stay the window's.
    struct Widgets {
        QTableView* table = nullptr;
        QPushButton* add_btn = nullptr;
        QPushButton* edit_btn = nullptr;
        QPushButton* del_btn = nullptr;
        QPushButton* crypto_btn = nullptr;
        QPushButton* top_btn = nullptr;
        QPushButton* bottom_btn = nullptr;
        QPushButton* note_up_btn = nullptr;
        QPushButton* note_down_btn = nullptr;
        QPushButton* imp_btn = nullptr;
        QPushButton* exp_btn = nullptr;
        QCheckBox* show_notepad_checkbox = nullptr;
        QPushButton* close_btn = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The row of the note the current table row shows, -1 when none.
    int selected_note_index() const;
    void add_note();
    void edit_note();
    void edit_note_by_row(int row);
    void del_note();
    void on_crypto_btn();
    void update_crypto_btn_label();
    void on_show_notepad_toggled(bool checked);

    void build_ui();
    // Runs a command whose boxes sit on the main window, then puts the manager in front again.
    void in_front(const std::function<void()>& command);
    void open_note_at(int index);
    void sync(const QString& mode);

    Widgets ui_;
    NotepadFeature& feature_;
    NotesTableModel* model_ = nullptr;
    std::unique_ptr<NotesTransferCommands> commands_;
};

} // namespace brindle

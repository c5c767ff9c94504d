#pragma once
// "皮肤管理": lists the skins, previews one, applies it to the window and
// saves the current colours as a named skin. Saved skins join the
// process-wide table for this run only.
#include "Calendar/reminders/appearance_hooks.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace brindle {

class Config;

// The settings a saved skin holds, in their order.
const std::vector<std::string>& skin_group_keys();

class SkinManagerDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SkinManagerDialog)
public:
    SkinManagerDialog(Config& config, AppearanceHooks hooks, QWidget* parent = nullptr);

    void on_skin_selected(QListWidgetItem* item);
    void apply_skin();
    void save_current_as_skin();
    // The name dialog's OK: stores the skin unless the name is empty or an
    // existing one the user does not want to replace.
    void do_save(QDialog* name_dialog, QLineEdit* name_edit);

    QListWidget* skin_list() const { return skin_list_; }
    QLabel* preview() const { return preview_; }

private:
    void fill_list(const QString& marked, bool with_icon);

    Config& config_;
    AppearanceHooks hooks_;
    QListWidget* skin_list_ = nullptr;
    QLabel* preview_ = nullptr;
};

// Builds the skin dialog for `parent` and runs it modally.
void open_skin_manager(QWidget* parent, Config& config, const AppearanceHooks& hooks);

} // namespace brindle

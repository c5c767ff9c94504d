#pragma once
// A form dialog whose OK stores the form before the dialog closes. When the
// store cannot write, the user reads why (in a box over the dialog) and the
// dialog stays open with everything typed, to try again or cancel.
#include <QDialog>

#include <exception>
#include <functional>

namespace brindle {

// Tells the user that a change could not be stored, and why.
void show_save_failure(QWidget* parent, const std::exception& error);

// Runs `write`; a failure is shown over `parent`. Whether it succeeded.
bool saved_or_reported(QWidget* parent, const std::function<void()>& write);

class SaveOnAcceptDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaveOnAcceptDialog)
public:
    explicit SaveOnAcceptDialog(QWidget* parent = nullptr) : QDialog(parent) { }

    // Runs at every accept; it throws when the form could not be stored.
    void set_save(std::function<void()> save) { save_ = std::move(save); }

    void accept() override;

private:
    std::function<void()> save_;
};

} // namespace brindle

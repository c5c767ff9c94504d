#pragma once
// The dialog that adds a custom festival or edits one: a fixed solar or lunar
// date (optionally every month) or a floating rule, the n-th weekday of a
// month (optionally every month and/or every week). The record is written at
// OK, before the dialog closes, so that a write that fails keeps the dialog
// open with its input; the checks of the input speak after it has closed.
#include "Calendar/core/json_io.h"
#include "Calendar/core/widgets/save_on_accept_dialog.h"

#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

namespace brindle {

class FestivalHost;

class FestivalEditDialog : public SaveOnAcceptDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FestivalEditDialog)
public:
    // Throws std::invalid_argument when `festival` lacks a field the prefill
    // reads, or holds one out of range; the dialog is then not built.
    FestivalEditDialog(QWidget* parent, const std::optional<Json>& festival);

    // At OK: adds or updates the record when the input passes its checks;
    // throws what the festival manager throws when the file cannot be written.
    void store(FestivalHost& host);
    // After acceptance: tells why input that failed its checks (name, lunar
    // capability) was not stored, else redraws the month grid. Messages use
    // this dialog as parent.
    void save_accepted(FestivalHost& host);

    // The widgets the tests fill in and click; the pointers stay the dialog's.
    struct Widgets {
        QLineEdit* name_edit = nullptr;
        QComboBox* type_combo = nullptr;
        QWidget* fixed_widget = nullptr;
        QComboBox* month_combo = nullptr;
        QSpinBox* day_spin = nullptr;
        QWidget* weekday_widget = nullptr;
        QComboBox* month_combo2 = nullptr;
        QComboBox* week_combo = nullptr;
        QComboBox* weekday_combo = nullptr;
        QDialogButtonBox* buttons = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    void on_type_changed(int idx);
    void prefill(const Json& festival);
    // Why the input cannot be stored; empty when it can.
    QString refusal() const;

    Widgets ui_;
    std::optional<Json> festival_;
};

} // namespace brindle

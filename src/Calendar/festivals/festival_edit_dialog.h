#pragma once
// The dialog that adds a custom festival or edits one: a fixed solar or lunar
// date (optionally every month) or a floating rule, the n-th weekday of a
// month (optionally every month and/or every week). The values are read and
// saved after the dialog has closed with acceptance.
#include "Calendar/core/json_io.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;

namespace brindle {

class FestivalHost;

class FestivalEditDialog : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FestivalEditDialog)
public:
    // Throws std::invalid_argument when `festival` lacks a field the prefill
    // reads, or holds one out of range; the dialog is then not built.
    FestivalEditDialog(QWidget* parent, const std::optional<Json>& festival);

    // After acceptance: validates the input (name, lunar capability) and adds
    // or updates the record, then redraws the month grid. Messages use this
    // dialog as parent.
    void save_accepted(FestivalHost& host);

    void on_type_changed(int idx);

    QLineEdit* name_edit_;
    QComboBox* type_combo_;
    QWidget* fixed_widget_;
    QComboBox* month_combo_;
    QSpinBox* day_spin_;
    QWidget* weekday_widget_;
    QComboBox* month_combo2_;
    QComboBox* week_combo_;
    QComboBox* weekday_combo_;
    QDialogButtonBox* buttons_;

private:
    void prefill(const Json& festival);

    std::optional<Json> festival_;
};

} // namespace brindle

#pragma once
// A combo box that makes its drop-down list when the list is first needed:
// opened, or asked for through view(). QComboBox makes its list as soon as
// the box is given a font or a style, or a sizing to its contents, to pass
// those on to it; four boxes of the window then built four lists before the
// first frame that nobody may ever open. Until its list exists this box
// keeps its wanted sizing to itself (its hints are its own measurement, see
// SingleMeasureComboBox) and lets font and style changes reach only the
// box; the list, once made, is given the box's font and style as QComboBox
// gives them, the wanted sizing, and the caller's own set-up.
#include "Calendar/app/single_measure_combo_box.h"

#include <functional>

class QAbstractItemView;

namespace brindle {

class LazyListComboBox : public SingleMeasureComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LazyListComboBox)
public:
    // `sizing` is one the box measures itself: to its contents, or to its
    // minimum contents length with an icon's room.
    explicit LazyListComboBox(QComboBox::SizeAdjustPolicy sizing, QWidget* parent = nullptr);
    ~LazyListComboBox() override;

    // Run on the list once it exists (at once when it does already).
    void set_list_setup(std::function<void(QAbstractItemView*)> setup);
    bool has_list() const { return has_list_; }
    // The opened list scrolls its current item to its middle, not just into view.
    void set_centre_current(bool centre) { centre_current_ = centre; }

    void showPopup() override;

protected:
    QComboBox::SizeAdjustPolicy measured_policy() const override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Makes the list now and finishes it.
    void make_list();
    // Gives the new list what the box passed over while it had none.
    void finish_list();

    QComboBox::SizeAdjustPolicy sizing_;
    std::function<void(QAbstractItemView*)> setup_;
    bool has_list_ = false;
    bool finished_ = false;
    bool centre_current_ = false;
};

} // namespace brindle

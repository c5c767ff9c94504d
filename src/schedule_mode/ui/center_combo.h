#pragma once
// The timetable's non-editable drop-down list with its texts centred: the
// style draws the closed box without its label (frame, arrow, focus, hover and
// disabled looks stay the style's) and the label is drawn centred in the
// style's edit field, elided at its start when too wide. setup_center()
// centres the opened list's items and elides them at their start too, so a
// file name always shows its end. Hovered, the closed box names its file
// whole, with what its entry says about it.
// A class apart from the countdown's brindle::CenterCombo, which draws its
// text over the whole face in a colour of its own.
#include <QComboBox>

namespace brindle::schedule_mode {

class CenterCombo : public QComboBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CenterCombo)
public:
    using QComboBox::QComboBox;

    // Called once on a new combo before it is filled; returns the combo.
    CenterCombo* setup_center();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString current_tip() const;
};

} // namespace brindle::schedule_mode

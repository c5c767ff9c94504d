#pragma once
// Pages of a stacked widget taken out of the window for a while. Qt
// repolishes every widget under a widget whose style sheet changes, shown or
// hidden: a page off screen that is out of the tree while the sheets above
// it change is spared that, and is polished once, under the sheets of the
// moment, when it is put back. Meanwhile a stand-in with the page's size
// hints holds its slot, so the stack keeps its indexes and its size.
#include <QPointer>
#include <QStackedWidget>

#include <map>

namespace brindle {

class StackPagesAside {
public:
    // The pages of `stack` wait in a hidden holder under `holder_parent`, a
    // widget outside the tree whose sheets change (the main window).
    StackPagesAside(QStackedWidget* stack, QWidget* holder_parent);
    StackPagesAside(const StackPagesAside&) = delete;
    StackPagesAside& operator=(const StackPagesAside&) = delete;

    // Takes the page in slot `index` out of the stack; false when the page
    // is shown, already aside, or there is no such slot.
    bool set_aside(int index);
    // Puts the page set aside from slot `index` back where its stand-in is;
    // false when it is not aside.
    bool put_back(int index);
    bool is_aside(int index) const { return aside_.count(index) != 0; }

private:
    struct Aside {
        QPointer<QWidget> page;
        QPointer<QWidget> stand_in;
    };
    // Puts `incoming` in slot `index` in place of `outgoing`, the stack's
    // current index kept.
    void swap_slot(int index, QWidget* incoming, QWidget* outgoing);

    QPointer<QStackedWidget> stack_;
    QPointer<QWidget> holder_parent_;
    QPointer<QWidget> holder_;
    std::map<int, Aside> aside_;
};

} // namespace brindle

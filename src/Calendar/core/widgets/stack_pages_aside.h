#pragma once
// Pages of a stacked widget taken out of the window for a while. Qt
// repolishes every widget under a widget whose style sheet changes, shown or
// hidden: a page off screen that is out of the tree while the sheets above
// it change is spared that, and is polished once, under the sheets of the
// moment, when it is put back. Meanwhile a stand-in with the page's size
// hints holds its slot, so the stack keeps its indexes and its size.
//
// Moving a widget costs a polish of everything under it, so a large page
// goes and comes back in steps: first its parts (sub-trees of at most
// kPartWidgets widgets that a box, grid or form layout holds, each leaving a
// stand-in in its layout), then what is left of the page; it comes back the
// other way round. A page shown meanwhile is put back whole at once.
// A part comes back shown or hidden as its page last asked, before it left
// or while it was aside; a part whose place the page's layout no longer
// holds still comes back into the page, and that is noted in crash.log.
#include "Calendar/core/widgets/visibility_while_aside.h"

#include <QPointer>
#include <QStackedWidget>

#include <map>
#include <memory>
#include <vector>

namespace brindle {

class StackPagesAside {
public:
    // The largest sub-tree moved in one step, in widgets; smaller trees than
    // kMinPartWidgets go with what holds them.
    static constexpr int kPartWidgets = 64;
    static constexpr int kMinPartWidgets = 8;

    // The pages of `stack` wait in a hidden holder under `holder_parent`, a
    // widget outside the tree whose sheets change (the main window).
    StackPagesAside(QStackedWidget* stack, QWidget* holder_parent);
    StackPagesAside(const StackPagesAside&) = delete;
    StackPagesAside& operator=(const StackPagesAside&) = delete;

    // One step of taking the page in slot `index` out of the stack: its next
    // part, or at last the page itself. True while steps remain; false once
    // the page is aside, and at once when it is shown or there is no such
    // slot.
    bool set_aside_step(int index);
    // One step of putting the page set aside from slot `index` back: the
    // page first, then its parts one by one. True while steps remain.
    bool put_back_step(int index);
    // The whole page back at once (it is about to be shown); false when
    // nothing of it was aside.
    bool put_back(int index);
    // Whether the page, or a part of it, is out of the window.
    bool is_aside(int index) const { return aside_.count(index) != 0; }

private:
    struct Moved {
        QPointer<QWidget> widget;
        QPointer<QWidget> stand_in;
        // A part's visibility as its page asks it meanwhile; none for a
        // page, which its stack shows.
        std::unique_ptr<VisibilityWhileAside> visibility;
    };
    struct Aside {
        Moved page;                             // set once the page itself left its slot
        std::vector<Moved> parts;               // in the order they left
        std::vector<QPointer<QWidget>> to_move; // parts still in the page
        bool planned = false;
    };

    QWidget* holder();
    bool move_part_out(Aside& aside);
    void move_page_out(int index, Aside& aside);
    void bring_page_back(Aside& aside);
    static void bring_part_back(const Moved& part);
    // Puts `incoming` in slot `index` in place of `outgoing`, the stack's
    // current index kept.
    void swap_slot(int index, QWidget* incoming, QWidget* outgoing);

    QPointer<QStackedWidget> stack_;
    QPointer<QWidget> holder_parent_;
    QPointer<QWidget> holder_;
    std::map<int, Aside> aside_;
};

} // namespace brindle

#include "Calendar/core/widgets/stack_pages_aside.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/size_hint_stand_in.h"

#include <QLayout>
#include <QStackedLayout>

namespace brindle {
namespace {

int tree_size(const QWidget& root)
{
    int size = 1;
    for (const QObject* child : root.children())
        if (const auto* w = qobject_cast<const QWidget*>(child); w && !w->isWindow())
            size += tree_size(*w);
    return size;
}

bool layout_holds(const QLayout& layout, const QWidget* widget)
{
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (item && (item->widget() == widget || (item->layout() && layout_holds(*item->layout(), widget))))
            return true;
    }
    return false;
}

// The layout that places `widget` among its siblings and can give its place
// to a stand-in: a box, grid or form layout, not a stack's (whose owner
// finds its pages by index).
QLayout* swappable_layout(const QWidget& widget)
{
    QWidget* parent = widget.parentWidget();
    QLayout* layout = parent ? parent->layout() : nullptr;
    if (!layout || qobject_cast<QStackedLayout*>(layout) || !layout_holds(*layout, &widget))
        return nullptr;
    return layout;
}

// The largest sub-trees under `parent` that fit in a step, in tree order.
void gather_parts(const QWidget& parent, std::vector<QPointer<QWidget>>& parts)
{
    for (QObject* child : parent.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow())
            continue;
        const int size = tree_size(*w);
        if (size < StackPagesAside::kMinPartWidgets)
            continue;
        if (size <= StackPagesAside::kPartWidgets && swappable_layout(*w))
            parts.emplace_back(w);
        else
            gather_parts(*w, parts);
    }
}

} // namespace

StackPagesAside::StackPagesAside(QStackedWidget* stack, QWidget* holder_parent)
    : stack_(stack), holder_parent_(holder_parent)
{
}

QWidget* StackPagesAside::holder()
{
    if (!holder_) {
        holder_ = new QWidget(holder_parent_);
        holder_->hide();
    }
    return holder_;
}

bool StackPagesAside::set_aside_step(int index)
{
    if (!stack_ || index < 0 || index >= stack_->count())
        return false;
    const auto found = aside_.find(index);
    if (found != aside_.end() && (found->second.page.widget || found->second.page.stand_in))
        return false;
    QWidget* page = stack_->widget(index);
    if (page->isVisible())
        return false;
    Aside& aside = aside_[index];
    if (!aside.planned) {
        gather_parts(*page, aside.to_move);
        aside.planned = true;
    }
    if (move_part_out(aside))
        return true;
    move_page_out(index, aside);
    return false;
}

bool StackPagesAside::move_part_out(Aside& aside)
{
    while (!aside.to_move.empty()) {
        const QPointer<QWidget> part = aside.to_move.front();
        aside.to_move.erase(aside.to_move.begin());
        QLayout* layout = part ? swappable_layout(*part) : nullptr;
        if (!layout)
            continue;
        auto* stand_in = new SizeHintStandIn(*part);
        QLayoutItem* place = layout->replaceWidget(part, stand_in);
        if (!place) {
            delete stand_in;
            continue;
        }
        delete place;
        const bool hidden = part->isHidden();
        part->setParent(holder());
        aside.parts.push_back({part, stand_in, std::make_unique<VisibilityWhileAside>(*part, hidden)});
        return true;
    }
    return false;
}

void StackPagesAside::move_page_out(int index, Aside& aside)
{
    QWidget* page = stack_->widget(index);
    auto* stand_in = new SizeHintStandIn(*page);
    swap_slot(index, stand_in, page);
    page->setParent(holder());
    aside.page = {page, stand_in, nullptr};
}

bool StackPagesAside::put_back_step(int index)
{
    const auto it = aside_.find(index);
    if (it == aside_.end())
        return false;
    Aside& aside = it->second;
    if (aside.page.widget || aside.page.stand_in) {
        bring_page_back(aside);
    } else if (!aside.parts.empty()) {
        bring_part_back(aside.parts.back());
        aside.parts.pop_back();
    }
    if (aside.parts.empty()) {
        aside_.erase(it);
        return false;
    }
    return true;
}

bool StackPagesAside::put_back(int index)
{
    const auto it = aside_.find(index);
    if (it == aside_.end())
        return false;
    Aside aside = std::move(it->second);
    aside_.erase(it);
    bring_page_back(aside);
    // The other way round from their leaving, as the steps bring them.
    for (auto part = aside.parts.rbegin(); part != aside.parts.rend(); ++part)
        bring_part_back(*part);
    return true;
}

void StackPagesAside::bring_page_back(Aside& aside)
{
    const Moved page = std::move(aside.page);
    aside.page = {};
    // The parts back in the page are planned again by a later set-aside.
    aside.planned = false;
    aside.to_move.clear();
    if (!page.widget || !stack_)
        return;
    const int slot = page.stand_in ? stack_->indexOf(page.stand_in) : -1;
    if (slot < 0) {
        // Its slot is gone: the page goes back among the stack's pages
        // rather than stay out of the window.
        _log_note(QStringLiteral("stack_pages_aside: a page's stand-in has left the stack; the page is put back at "
                                 "the end"));
        stack_->addWidget(page.widget);
    } else {
        swap_slot(slot, page.widget, page.stand_in);
    }
    delete page.stand_in;
}

void StackPagesAside::bring_part_back(const Moved& part)
{
    if (!part.widget) {
        delete part.stand_in;
        return;
    }
    if (!part.stand_in) {
        // What held it is gone; so it goes too.
        part.widget->deleteLater();
        return;
    }
    // Read before the move back, which hides the part.
    const bool hidden = part.visibility->hidden();
    QWidget* place_holder = part.stand_in->parentWidget();
    QLayout* layout = place_holder ? place_holder->layout() : nullptr;
    if (QLayoutItem* place = layout ? layout->replaceWidget(part.stand_in, part.widget) : nullptr) {
        delete place;
    } else {
        // The page laid its widgets out anew meanwhile and dropped the
        // stand-in: the part goes back into the widget that held it, in
        // its layout if it has one, where the stand-in stood if not.
        _log_note(QStringLiteral("stack_pages_aside: a part's place is gone from its layout; it is put back into %1")
                      .arg(place_holder ? QString::fromLatin1(place_holder->metaObject()->className())
                                        : QStringLiteral("nothing")));
        if (place_holder) {
            part.widget->setParent(place_holder);
            if (layout)
                layout->addWidget(part.widget);
            else
                part.widget->setGeometry(part.stand_in->geometry());
        }
    }
    // Shown as its page last asked: a widget moved between parents is left
    // hidden by the toolkit until it is shown again.
    part.widget->setVisible(!hidden);
    delete part.stand_in;
}

void StackPagesAside::swap_slot(int index, QWidget* incoming, QWidget* outgoing)
{
    const int current = stack_->currentIndex();
    stack_->insertWidget(index, incoming);
    stack_->removeWidget(outgoing);
    if (stack_->currentIndex() != current)
        stack_->setCurrentIndex(current);
}

} // namespace brindle

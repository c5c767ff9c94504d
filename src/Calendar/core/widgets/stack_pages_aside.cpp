#include "Calendar/core/widgets/stack_pages_aside.h"

#include "Calendar/core/widgets/size_hint_stand_in.h"

namespace brindle {

StackPagesAside::StackPagesAside(QStackedWidget* stack, QWidget* holder_parent)
    : stack_(stack), holder_parent_(holder_parent)
{
}

bool StackPagesAside::set_aside(int index)
{
    if (!stack_ || index < 0 || index >= stack_->count() || is_aside(index))
        return false;
    QWidget* page = stack_->widget(index);
    if (page->isVisible())
        return false;
    if (!holder_) {
        holder_ = new QWidget(holder_parent_);
        holder_->hide();
    }
    auto* stand_in = new SizeHintStandIn(*page);
    swap_slot(index, stand_in, page);
    page->setParent(holder_);
    aside_[index] = {page, stand_in};
    return true;
}

bool StackPagesAside::put_back(int index)
{
    const auto it = aside_.find(index);
    if (it == aside_.end())
        return false;
    const Aside aside = it->second;
    aside_.erase(it);
    const int slot = stack_ && aside.page && aside.stand_in ? stack_->indexOf(aside.stand_in) : -1;
    if (slot < 0)
        return false;
    swap_slot(slot, aside.page, aside.stand_in);
    aside.stand_in->deleteLater();
    return true;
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

#include "Calendar/core/widgets/dialog_enter_keys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace brindle {
namespace {

// Takes Enter from the widget it watches and runs its action instead.
class EnterKeyFilter : public QObject {
    Q_DISABLE_COPY_MOVE(EnterKeyFilter)
public:
    EnterKeyFilter(QWidget* watched, std::function<void()> action)
        : QObject(watched), watched_(watched), action_(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != watched_ || event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (!enter || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return QObject::eventFilter(watched, event);
        if (action_)
            action_();
        return true;
    }

private:
    QObject* watched_;
    std::function<void()> action_;
};

} // namespace

void keep_enter_off(std::initializer_list<QPushButton*> buttons)
{
    for (QPushButton* button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
        new EnterKeyFilter(button, {});
    }
}

void enter_runs(std::initializer_list<QWidget*> widgets, std::function<void()> action)
{
    for (QWidget* widget : widgets)
        new EnterKeyFilter(widget, action);
}

} // namespace brindle

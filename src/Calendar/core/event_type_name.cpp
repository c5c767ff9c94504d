#include "Calendar/core/event_type_name.h"

#include <QEvent>
#include <QMetaEnum>

namespace brindle {

QString _event_type_name(const QEvent* event)
{
    if (!event)
        return QStringLiteral("?");
    const int type = static_cast<int>(event->type());
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return key ? QString::fromLatin1(key) : QString::number(type);
}

} // namespace brindle

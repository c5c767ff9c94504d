#pragma once
// The readable name of an event's type for log keys ("MouseButtonPress"),
// the type number in decimal when Qt names no such type, "?" for no event.
#include <QString>

class QEvent;

namespace brindle {

QString _event_type_name(const QEvent* event);

} // namespace brindle

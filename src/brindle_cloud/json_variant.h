#pragma once
// Carries a JSON reply through the QVariant of a cloud worker's result.
#include "Calendar/core/json_io.h"

#include <QVariant>

namespace brindle::cloud {

QVariant json_variant(Json value);
// The JSON value a worker returned; null for an empty variant, a text for a
// QString (the error text of a failed call), null for anything else.
Json variant_json(const QVariant& value);

} // namespace brindle::cloud

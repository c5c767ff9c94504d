#include "brindle_cloud/json_variant.h"

namespace brindle::cloud {

QVariant json_variant(Json value)
{
    return QVariant::fromValue(std::move(value));
}

Json variant_json(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Json>())
        return value.value<Json>();
    if (value.metaType() == QMetaType::fromType<QString>())
        return value.toString().toStdString();
    return Json();
}

} // namespace brindle::cloud

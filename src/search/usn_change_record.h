#pragma once
// One change the monitor reports: "add", "remove" or "rescan" of one path.
#include <QMetaType>
#include <QString>
#include <optional>
#include <vector>

namespace brindle {

struct UsnChangeRecord {
    QString kind;
    QString full;
    std::optional<QString> old_full; // never filled; kept for the six positions
    bool is_dir = false;
    qint64 size = 0;
    double mtime = 0.0;

    bool operator==(const UsnChangeRecord&) const = default;
};

using UsnChangeBatch = std::vector<UsnChangeRecord>;

} // namespace brindle

Q_DECLARE_METATYPE(brindle::UsnChangeBatch)

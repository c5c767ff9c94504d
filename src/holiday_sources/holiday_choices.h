#pragma once
// The two choices of the holiday update settings: how often the holiday data
// is refreshed (cadence) and from which public source. Both tables keep the
// order in which the settings dialog lists them.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace brindle::holiday_sources {

using Choice = std::pair<QString, QString>; // key, label

const std::vector<Choice>& auto_modes();
const std::vector<Choice>& sources();
const QStringList& auto_mode_keys();
const QStringList& source_keys();

// Label of a cadence key; empty for a key the table lacks.
QString auto_mode_label(const QString& key);

// Label of a source key; an unknown key gives itself, an empty one "无".
QString source_label(const QString& key);

// The explanation shown under the source choice: four lines, no final line end.
QString source_note();

} // namespace brindle::holiday_sources

#pragma once
// The two choices of the holiday update settings: how often the holiday data
// is refreshed (cadence) and from which public source. Both tables keep the
// order in which the settings dialog lists them.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace brindle::holiday_sources {

using Choice = std::pair<QString, QString>;  // key, label

const std::vector<Choice>& AUTO_MODES();
const std::vector<Choice>& SOURCES();
const QStringList& AUTO_MODE_KEYS();
const QStringList& SOURCE_KEYS();

// Label of a cadence key; empty for a key the table lacks.
QString AUTO_MODE_LABEL(const QString& key);

// Label of a source key; an unknown key gives itself, an empty one "无".
QString source_label(const QString& key);

// The explanation shown under the source choice: four lines, no final line end.
QString source_note();

} // namespace brindle::holiday_sources

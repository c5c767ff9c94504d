#pragma once
// The record list of the task, history and reminder manager windows: a tree
// widget used as a flat list with fixed, centred columns, whose rows carry
// their record's id in column 0 so that every action finds records by id.
#include "Calendar/core/json_io.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace brindle {

// Headers centred, every section fixed at its width (the last one stretches),
// whole-row extended selection, no sorting.
QTreeWidget* new_manager_tree(QWidget* parent, const QStringList& headers, const QList<int>& widths);

// A row of `texts`, centred except the columns in `left_columns`, carrying
// the record's id (none when the record has no whole-number id).
QTreeWidgetItem* new_manager_row(const QStringList& texts, const Json& record, const QList<int>& left_columns = {});

std::optional<long long> row_record_id(const QTreeWidgetItem* item);

// The ids of the selected rows, or of the current row when none is
// selected, in selection order; rows without an id are left out.
std::vector<long long> chosen_record_ids(QTreeWidget* tree);

// The first record of `records` with the id; nullopt when none has it.
std::optional<Json> find_record(const Json& records, long long id);

} // namespace brindle

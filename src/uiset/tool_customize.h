#pragma once
// The tools whose names and visibility the user can change: key (as stored
// in tool_enabled and tool_custom_name), default display name, page index in
// the tools stack (a ToolPageSlot, -1 for none) and whether the row is fixed.
#include <QString>
#include <QStringList>

#include <array>

namespace brindle {

struct ToolCustomizeRow {
    QString bname;
    QString disp;
    int sidx;
    bool locked;
};

const std::array<ToolCustomizeRow, 7>& tool_customize();

// Older keys under which saved settings may still hold a tool's custom
// name, tried in order after the current key (only the calendar has any).
QStringList _legacy_tool_keys(const QString& bname);

} // namespace brindle

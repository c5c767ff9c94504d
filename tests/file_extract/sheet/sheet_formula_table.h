#pragma once
// The formula cases worked out from the language's definition: the text
// typed into a cell, the other cells, and what the cell shows afterwards.
#include <QString>

#include <utility>
#include <vector>

namespace brindle::sheet_cases {

struct FormulaCase {
    QString typed;
    std::vector<std::pair<QString, QString>> cells; // reference, text
    QString shows;
    QString into = QStringLiteral("F12"); // the cell typed into
};

const std::vector<FormulaCase>& language_cases();
const std::vector<FormulaCase>& function_cases();
const std::vector<FormulaCase>& extra_cases();

} // namespace brindle::sheet_cases

// Formulas that mean the same here and in a spreadsheet give the values an
// independent spreadsheet computed (spreadsheet_crosscheck.py made the
// table): numbers by value to the 15 significant digits the spreadsheet
// stores in its workbook, truth values and texts exactly.
#include "file_extract/ui/excel_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace brindle {
namespace {

enum class CrossKind { Number, Bool, Text };

struct CrossCase {
    const char16_t* formula;
    std::vector<std::pair<const char16_t*, const char16_t*>> cells;
    CrossKind kind;
    double number;
    const char16_t* text;
};

const std::vector<CrossCase> kCrossCases = {
#include "file_extract/sheet/spreadsheet_expected.inc"
};

TEST(SpreadsheetCrossCheck, AgreeingFormulasGiveTheSpreadsheetsValues)
{
    ASSERT_FALSE(kCrossCases.empty());
    for (const CrossCase& cc : kCrossCases) {
        SCOPED_TRACE(QString::fromUtf16(cc.formula).toStdString());
        ExcelGrid grid(12, 6);
        for (const auto& [ref, value] : cc.cells) {
            const auto [c, r] = SheetFormulaParser::_parse_ref(QString::fromUtf16(ref));
            grid.setItem(int(r), int(c), new QTableWidgetItem(QString::fromUtf16(value)));
        }
        grid.setItem(11, 5, new QTableWidgetItem(QString::fromUtf16(cc.formula))); // F12
        const QString shown = grid.item(11, 5)->text();
        switch (cc.kind) {
        case CrossKind::Number: {
            bool ok = false;
            const double value = shown.toDouble(&ok);
            ASSERT_TRUE(ok) << shown.toStdString();
            EXPECT_NEAR(value, cc.number, 5e-15 * std::max(1.0, std::fabs(cc.number)));
            break;
        }
        case CrossKind::Bool:
            EXPECT_EQ(shown, cc.number != 0 ? "True" : "False");
            break;
        case CrossKind::Text:
            EXPECT_EQ(shown, QString::fromUtf16(cc.text));
            break;
        }
    }
}

} // namespace
} // namespace brindle

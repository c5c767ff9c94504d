#pragma once
// The twenty function names a formula may call (CONCAT and CONCATENATE are
// one operation) and the conversions they share: range expansion, number
// and text conversion, truth, compensated summation, half-even ROUND on the
// exact stored value, cutting by code point, full Unicode case mapping.
// A failure throws SheetFault; the table is fixed and stateless.
#include "file_extract/sheet_value.h"

#include <QHash>

namespace brindle {

using SheetFunction = SheetValue (*)(const SheetItems& args);

const QHash<QString, SheetFunction>& _formula_funcs();

// Range arguments replaced by their values, in order.
SheetItems _flatten(const SheetItems& args);
SheetValue _num(const SheetValue& x);
QString _as_str(const SheetValue& x);
bool sheet_truth(const SheetValue& x);

} // namespace brindle

#pragma once
// Evaluates a calculator expression as typed (display symbols included) and
// returns its result text. The display symbols are rewritten first, as
// plain text: "×" "*", "÷" "/", "^" "**", "%" "/100", "π" "pi". Throws
// CalcError on every failure; a character or a name outside the vocabulary
// gives the message "非法输入: " and that character or name. Bounded in
// time: long texts, deep nesting and oversized integers fail at once.
#include <QString>

namespace brindle {

QString calc_evaluate(const QString& raw);

} // namespace brindle

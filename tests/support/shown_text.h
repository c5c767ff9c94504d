#pragma once
// The text a label or message box puts on screen for what it was given: as
// given where it shows plain text, else what its markup reads as once laid
// out (a plain-text label, or an automatic one whose text Qt does not guess
// to be markup, shows it as it is).
#include <QString>

class QLabel;
class QMessageBox;

namespace brindle::test {

QString shown_text(const QLabel& label);
QString shown_text(const QMessageBox& box);

} // namespace brindle::test

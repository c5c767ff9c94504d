#pragma once
// What each widget of a page shows, as text to compare a restyled page with
// a page a fresh start drew: each widget's place in the tree (its class and
// name and those of what holds it), whether it is hidden, its own sheet, the
// colours its palette resolved to once polished, and its font.
#include <QStringList>

class QWidget;

namespace brindle::test {

// One line per widget under `page` (the page itself left out: whether it
// is shown is the stack's choice), sorted, so that the order a part came
// back in does not count.
QStringList widget_looks(QWidget* page);

// The lines of `restyled` that `fresh` lacks and the other way round, as a
// readable report; empty when both pages look the same.
QString look_differences(const QStringList& restyled, const QStringList& fresh);

} // namespace brindle::test

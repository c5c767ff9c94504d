#pragma once
// Why the sources of a fetch (market data, holidays) failed, gathered on the fetching thread
// so that the user reads the cause and not only "unavailable". A scope
// installs itself for its thread; the source chains note every failure into
// the innermost scope (and nowhere without one), and an inner scope hands
// its causes on to the outer one when it ends. A source skipped during its
// cool-down contributes the cause of the failure that cooled it.
#include <QString>
#include <QStringList>

namespace brindle {

class FetchFailureCauses {
public:
    FetchFailureCauses();
    ~FetchFailureCauses();
    FetchFailureCauses(const FetchFailureCauses&) = delete;
    FetchFailureCauses& operator=(const FetchFailureCauses&) = delete;

    // The distinct causes in the order met, joined by "；"; empty when none.
    QString text() const;
    // `lead` alone without causes, else `lead` + "：" + text().
    QString after(const QString& lead) const;

    static void note_failure(const QString& kind, const QString& source, const QString& cause);
    static void note_skipped(const QString& kind, const QString& source);

private:
    void add(const QString& cause);

    QStringList causes_;
    FetchFailureCauses* outer_;
};

} // namespace brindle

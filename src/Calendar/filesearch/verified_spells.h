#pragma once
// Which roots a verification may leave out: those whose change monitor has
// followed them whole, in one unbroken spell (MonitorCoverage), since a
// verification of them last went through. A root no monitor follows whole,
// one whose spell ended or whose last verification was cancelled or
// refused is walked. GUI thread.
#include "search/monitor_coverage.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace brindle {

class VerifiedSpells {
public:
    using Spell = MonitorCoverage::Spell;

    // True when the root's last verification went through in `now`, the
    // spell its monitor is in (none: no monitor follows it whole).
    bool covered(const QString& root_key, std::optional<Spell> now) const;
    // A verification of the root is submitted while its monitor is in `now`.
    void walking(const QString& root_key, std::optional<Spell> now);
    // The index refused the verification's changes to the root.
    void refused(const QString& root_key);
    // The verification went through: each root it walked counts as
    // verified in the spell it was submitted in.
    void went_through();
    // The verification in flight was cancelled: nothing it walked counts.
    void dropped();
    // The roots are walked at the next verification (a build replaces
    // them, the page parked).
    void forget(const QStringList& root_keys);
    void forget_all();

private:
    QHash<QString, Spell> walking_;  // by root key, the verification in flight
    QHash<QString, Spell> verified_; // by root key
};

} // namespace brindle

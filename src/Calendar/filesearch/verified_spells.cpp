#include "Calendar/filesearch/verified_spells.h"

namespace brindle {

bool VerifiedSpells::covered(const QString& root_key, std::optional<Spell> now) const
{
    const auto at = verified_.constFind(root_key);
    return now && at != verified_.cend() && *at == *now;
}

void VerifiedSpells::walking(const QString& root_key, std::optional<Spell> now)
{
    if (now)
        walking_.insert(root_key, *now);
    else
        walking_.remove(root_key);
    verified_.remove(root_key);
}

void VerifiedSpells::refused(const QString& root_key)
{
    walking_.remove(root_key);
    verified_.remove(root_key);
}

void VerifiedSpells::went_through()
{
    verified_.insert(walking_);
    walking_.clear();
}

void VerifiedSpells::dropped()
{
    walking_.clear();
}

void VerifiedSpells::forget(const QStringList& root_keys)
{
    for (const QString& key : root_keys) {
        walking_.remove(key);
        verified_.remove(key);
    }
}

void VerifiedSpells::forget_all()
{
    walking_.clear();
    verified_.clear();
}

} // namespace brindle

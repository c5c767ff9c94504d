#include "search/path_filter.h"

#include "Calendar/search_support/path_policy.h"
#include "search/index_paths.h"

namespace brindle {

namespace path_filter_detail {

QString comparison_form(const QString& p)
{
    return p.isEmpty() ? QStringLiteral(".") : index_root_key(p);
}

QString strip_trailing(QString p, QChar sep)
{
    while (p.endsWith(sep))
        p.chop(1);
    return p;
}

} // namespace path_filter_detail

PathFilter::PathFilter(const QStringList& excluded, const QStringList& includes)
{
    for (const QString& e : excluded)
        excluded_.append(path_filter_detail::comparison_form(e));
    for (const QString& i : includes)
        includes_.append(path_filter_detail::comparison_form(i));
}

bool PathFilter::_within(const QString& a, const QString& b)
{
    const QChar sep = PathPolicy::current().separator();
    const QString x = path_filter_detail::strip_trailing(a, sep);
    const QString y = path_filter_detail::strip_trailing(b, sep);
    if (x == y)
        return true;
    return x.size() > y.size() && x.startsWith(y) && x[y.size()] == sep;
}

bool PathFilter::is_excluded(const QString& p) const
{
    for (const QString& e : excluded_)
        if (_within(p, e))
            return true;
    return false;
}

bool PathFilter::under_include(const QString& p) const
{
    for (const QString& i : includes_)
        if (_within(p, i))
            return true;
    return false;
}

bool PathFilter::ancestor_of_include(const QString& p) const
{
    for (const QString& i : includes_)
        if (_within(i, p))
            return true;
    return false;
}

bool PathFilter::searchable(const QString& p) const
{
    return (!is_excluded(p) || under_include(p)) && !trash_.holds(p);
}

bool PathFilter::descend(const QString& p) const
{
    return searchable(p) || (ancestor_of_include(p) && !trash_.holds(p));
}

} // namespace brindle

#pragma once
// The copies the service stores per data set: sizes, the per-set list, the
// deletion of one set's copy, and the readable size text.
#include "Calendar/core/json_io.h"

#include <QString>

#include <vector>

namespace brindle::cloud {

struct CloudUsageRow {
    QString module; // "" when the service row has none
    QString name;   // display name, the key itself when unknown
    long long size = 0;
    Json updated_at; // passed through as the service sent it (null when absent)
};

// 0 on any failure. The "account" arguments are accepted and never sent.
long long cloud_module_size(const QString& module, const QString& account = QString());
long long cloud_usage(const QString& account = QString());
// Empty only when the service answered with no rows. Throws CloudError when
// the call fails, std::runtime_error for a malformed reply or row.
std::vector<CloudUsageRow> cloud_usage_detail(const QString& account = QString());
// Throws std::runtime_error "删除云端数据失败：…".
long long cloud_delete(const QString& module, const QString& account = QString());

QString _fmt_bytes(double n);
// Numbers and numeric texts by value; anything else as its own text.
QString _fmt_bytes(const Json& n);

} // namespace brindle::cloud

#pragma once
// The plaintext of one stored copy of a data set: {"v": 1, "files": {base
// name: standard base64 of the file}}, written with ", " and ": ", non-ASCII
// kept, files in the order they were added.
#include "Calendar/core/json_io.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace brindle::cloud {

// What a file missing at upload is packed as, here and by every peer.
inline constexpr char kAbsentAtUpload[] = "[]";

class SyncBundle {
public:
    // Reads every path; a missing file is taken as the two bytes "[]". Any
    // other read error throws std::runtime_error. `byte_count` receives the
    // sum of the packed lengths, replaced duplicates included.
    static SyncBundle pack(const QStringList& paths, long long* byte_count);
    // Throws std::runtime_error for text that is not a JSON object.
    static SyncBundle parse(const QByteArray& utf8);

    // A later entry of the same name replaces the content and keeps the place.
    void add(const QString& name, const QByteArray& content);
    QByteArray serialize() const;

    QStringList names() const;
    bool contains(const QString& name) const;
    // The decoded content; throws std::runtime_error for invalid base64.
    QByteArray content(const QString& name) const;
    // The length the content decodes to, read from its base64 text without
    // decoding it (exact for valid base64); 0 for a name not in the bundle.
    qint64 content_size(const QString& name) const;

private:
    Json files_ = Json::object();
};

} // namespace brindle::cloud

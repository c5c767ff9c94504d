#pragma once
// The file a player's local-file source names, opened by the bytes the disk
// holds, for the player to read as a device. Qt's ffmpeg back end passes a
// file URL on to ffmpeg as Latin-1 text (01_第一课.wav is opened as
// "01_???.wav"): every name outside it would stay silent. A device reaches
// the file whatever its name, one that is not UTF-8 included (the URL
// spelled by fs_local_file_url).
#include <QFile>
#include <QString>

#include <memory>

class QUrl;

namespace brindle {

struct MediaSourceFile {
    std::unique_ptr<QFile> file; // open for reading; null when it could not be opened
    QString failure;             // why not, in Chinese
};

// Opens the regular file `url` names; a folder, a pipe or a device is refused.
MediaSourceFile open_media_source_file(const QUrl& url);

} // namespace brindle

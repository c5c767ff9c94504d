#include "schedule_mode/media_duration.h"

#include "platform/byte_paths.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace brindle::schedule_mode {

namespace wav_header_detail {

constexpr quint16 kFormatPcm = 0x0001;
constexpr quint16 kFormatExtensible = 0xFFFE;
constexpr qint64 kFormatBytesRead = 40;

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint16(u[0] | u[1] << 8);
}

struct WavFormat {
    quint16 channels = 0;
    quint32 frame_rate = 0;
    quint16 bytes_per_sample = 0;
};

// PCM only, plain or in the extensible form with the PCM sub-format.
std::optional<WavFormat> read_format(const QByteArray& body)
{
    if (body.size() < 16)
        return std::nullopt;
    quint16 tag = le16(body.constData());
    if (tag == kFormatExtensible) {
        if (body.size() < 26)
            return std::nullopt;
        tag = le16(body.constData() + 24);
    }
    if (tag != kFormatPcm)
        return std::nullopt;
    WavFormat format;
    format.channels = le16(body.constData() + 2);
    format.frame_rate = le32(body.constData() + 4);
    format.bytes_per_sample = quint16((le16(body.constData() + 14) + 7) / 8);
    if (format.channels == 0 || format.bytes_per_sample == 0)
        return std::nullopt;
    return format;
}

} // namespace wav_header_detail

std::optional<double> wav_header_duration(const QString& path)
{
    using namespace wav_header_detail;
    // By the disk's bytes: Qt would spell a name that is not UTF-8 otherwise.
    const int fd = open_path(path, O_RDONLY | O_NONBLOCK);
    QFile file;
    if (fd < 0)
        return std::nullopt;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<WavFormat> format;
    for (;;) {
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return std::nullopt;
        const QByteArray id = header.left(4);
        const quint32 size = le32(header.constData() + 4);
        if (id == "data") {
            if (!format)
                return std::nullopt; // samples before their format
            if (format->frame_rate == 0)
                return 0.0;
            const quint64 frames = size / (quint64(format->channels) * format->bytes_per_sample);
            return static_cast<double>(frames) / format->frame_rate;
        }
        const qint64 chunk_end = file.pos() + qint64(size) + (size % 2);
        if (id == "fmt ") {
            // Only the fixed fields matter; a damaged size never sizes a buffer.
            const QByteArray body = file.read(std::min<qint64>(size, kFormatBytesRead));
            if (body.size() < std::min<qint64>(size, kFormatBytesRead))
                return std::nullopt;
            format = read_format(body);
            if (!format)
                return std::nullopt;
        }
        if (!file.seek(chunk_end))
            return std::nullopt;
    }
}

} // namespace brindle::schedule_mode

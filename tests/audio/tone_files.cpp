#include "audio/tone_files.h"

#include "platform/fs_name_codec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace brindle::test {

void write_tone_wav(const QString& path, const std::vector<ToneSegment>& segments)
{
    constexpr quint32 kRate = 44100;
    QByteArray pcm;
    double phase = 0;
    for (const ToneSegment& segment : segments) {
        const auto count = static_cast<qint64>(segment.seconds * kRate);
        for (qint64 i = 0; i < count; ++i) {
            const auto sample = static_cast<qint16>(std::lround(std::sin(phase) * 16000));
            pcm.append(char(sample & 0xFF)).append(char((sample >> 8) & 0xFF));
            phase += 2 * std::numbers::pi * segment.hertz / kRate;
        }
    }
    QByteArray wav;
    const auto le = [&wav](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((v >> (8 * i)) & 0xFF));
    };
    wav += "RIFF";
    le(36 + pcm.size(), 4);
    wav += "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(kRate, 4), le(kRate * 2, 4), le(2, 2), le(16, 2);
    wav += "data";
    le(pcm.size(), 4);
    wav += pcm;
    // By the name's bytes (fs_encode): a test name need not be UTF-8.
    const int fd = ::open(fs_encode(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, wav.constData(), size_t(wav.size())) == wav.size();
    if (fd >= 0)
        ::close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path.toStdString());
}

std::vector<SoundWindow> sound_windows(const std::vector<qint16>& samples, int rate, int window_ms)
{
    const size_t size = static_cast<size_t>(rate) * window_ms / 1000;
    std::vector<SoundWindow> windows;
    for (size_t start = 0; size > 0 && start + size <= samples.size(); start += size) {
        double energy = 0;
        int crossings = 0;
        for (size_t i = start; i < start + size; ++i) {
            const double v = samples[i] / 32768.0;
            energy += v * v;
            if (i > start && (samples[i - 1] < 0) != (samples[i] < 0))
                ++crossings;
        }
        SoundWindow window;
        window.rms = std::sqrt(energy / size);
        window.hertz = crossings / 2.0 * 1000.0 / window_ms;
        windows.push_back(window);
    }
    return windows;
}

} // namespace brindle::test

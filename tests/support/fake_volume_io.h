#pragma once
// Volume layer for tests: each drive answers its control calls from a script.
#include "platform/volume_io.h"

#include <QHash>
#include <functional>
#include <vector>

namespace brindle {

class FakeVolumeIo final : public VolumeIo {
public:
    using Script = std::function<ControlResult(std::uint32_t code, const void* in, std::size_t in_len, void* out,
                                               std::size_t out_len)>;

    std::unique_ptr<VolumeDevice> open_volume(const QString& drive, std::uint32_t* error) override;
    std::optional<std::uint64_t> dir_record_number(const QString& path) override;

    void set_volume(const QString& drive, Script script) { scripts_.insert(drive, std::move(script)); }
    void set_dir_record(const QString& path, std::uint64_t record) { dirs_.insert(path, record); }

    // Every control call made, in order (code and the first 8 input bytes).
    struct Call {
        std::uint32_t code;
        std::uint64_t arg;
    };
    const std::vector<Call>& calls() const { return calls_; }
    int open_devices() const { return open_devices_; }

private:
    class Device;
    QHash<QString, Script> scripts_;
    QHash<QString, std::uint64_t> dirs_;
    std::vector<Call> calls_;
    int open_devices_ = 0;
};

} // namespace brindle

#include "support/fake_volume_io.h"

#include <cstring>

namespace brindle {

class FakeVolumeIo::Device final : public VolumeDevice {
public:
    Device(FakeVolumeIo* owner, Script script) : owner_(owner), script_(std::move(script)) { ++owner_->open_devices_; }
    ~Device() override { --owner_->open_devices_; }

    ControlResult control(std::uint32_t code, const void* in, std::size_t in_len, void* out,
                          std::size_t out_len) override
    {
        std::uint64_t arg = 0;
        if (in && in_len >= 8)
            std::memcpy(&arg, in, 8);
        owner_->calls_.push_back({code, arg});
        return script_(code, in, in_len, out, out_len);
    }

private:
    FakeVolumeIo* owner_;
    Script script_;
};

std::unique_ptr<VolumeDevice> FakeVolumeIo::open_volume(const QString& drive, std::uint32_t* error)
{
    auto it = scripts_.constFind(drive);
    if (it == scripts_.cend()) {
        *error = win_error::FILE_NOT_FOUND;
        return nullptr;
    }
    return std::make_unique<Device>(this, it.value());
}

std::optional<std::uint64_t> FakeVolumeIo::dir_record_number(const QString& path)
{
    auto it = dirs_.constFind(path);
    if (it == dirs_.cend())
        return std::nullopt;
    return it.value();
}

} // namespace brindle

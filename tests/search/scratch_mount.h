#pragma once
// A tmpfs mounted on a folder of a test's tree and taken away at its end:
// a second file system inside a root. Mounting needs the right to; a test
// skips, saying why, where it is refused.
#include "platform/fs_name_codec.h"

#include <QString>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

namespace brindle::test {

class ScratchMount {
public:
    explicit ScratchMount(const QString& at) : at_(fs_encode(at))
    {
        mounted_ = ::mount("brindle-test", at_.constData(), "tmpfs", 0, "size=16m") == 0;
        if (!mounted_)
            refusal_ = std::string("mounting a tmpfs was refused: ") + std::strerror(errno);
    }
    ~ScratchMount()
    {
        if (mounted_ && !unmount())
            ::umount2(at_.constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& refusal() const { return refusal_; }
    bool unmount()
    {
        if (mounted_ && ::umount2(at_.constData(), 0) == 0)
            mounted_ = false;
        return !mounted_;
    }

private:
    QByteArray at_;
    bool mounted_ = false;
    std::string refusal_;
};

} // namespace brindle::test

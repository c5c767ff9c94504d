#include "support/scratch_dir.h"

#include <QFile>
#include <filesystem>
#include <system_error>

namespace brindle::test {

ScratchDir::~ScratchDir()
{
    if (!dir_.isValid())
        return;
    // The folder's own name is Qt's; what lies in it is removed by its bytes.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(dir_.path()).toStdString()), ignored);
}

} // namespace brindle::test

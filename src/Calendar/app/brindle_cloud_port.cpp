#include "Calendar/app/brindle_cloud_port.h"

#include "Calendar/core/console_diagnostic.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_token.h"

#include <exception>

namespace brindle {

namespace {

class BrindleCloudPort final : public CloudPort {
public:
    bool present() const override { return true; }
    void register_download_token_hooks(const DownloadTokenHooks& hooks) override
    {
        cloud::DownloadTokenHooks h;
        h.fetch = hooks.fetch;
        h.clear = hooks.clear;
        h.get = hooks.get;
        if (hooks.set_)
            h.set = [set = hooks.set_](const QString& token, long long exp) { set(token, double(exp)); };
        cloud::register_download_token_hooks(h);
    }
};

} // namespace

std::unique_ptr<CloudPort> make_brindle_cloud_port()
{
    return std::make_unique<BrindleCloudPort>();
}

bool load_cloud_module_at_startup()
{
    try {
        cloud::load_cloud_module();
        return true;
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("云端模块加载失败: ") + QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace brindle

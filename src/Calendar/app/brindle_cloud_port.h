#pragma once
// The cloud port of a program whose cloud module has loaded.
#include "Calendar/app/feature_ports.h"

#include <memory>

namespace brindle {

std::unique_ptr<CloudPort> make_brindle_cloud_port();

// Loads the cloud module (the real encryption box becomes the program's
// provider); false, after a console line, when it cannot load.
bool load_cloud_module_at_startup();

} // namespace brindle

// Runs one backtest request on bars from a file and prints the result, so
// the whole engine can be tried without a data server:
//   bt_run_request <request.json> <bars.json> [--workers N] [--progress]
// <bars.json> is {"<code>": [bar objects...]} ("<code>@<freq>" for one
// frequency only). The result JSON goes to standard output; progress lines
// go to standard error. Exit status 1 when the run fails, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "bt_core/backtest_entry.h"
#include "bt_core/fake_bar_client.h"

namespace {

nlohmann::ordered_json read_json_file(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot open ") + path);
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::ordered_json::parse(text.str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: bt_run_request <request.json> <bars.json> [--workers N] [--progress]\n";
        return 2;
    }
    std::size_t workers = 6;
    bool show_progress = false;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--workers" && i + 1 < argc)
            workers = static_cast<std::size_t>(std::max(1L, std::strtol(argv[++i], nullptr, 10)));
        else if (arg == "--progress")
            show_progress = true;
    }
    try {
        const nlohmann::ordered_json request = read_json_file(argv[1]);
        brindle::bt::test::FakeBarClient client(read_json_file(argv[2]));
        const auto progress = [show_progress](double fraction, const std::string& text) {
            if (show_progress)
                std::cerr << fraction << ' ' << text << '\n';
        };
        const brindle::bt::BacktestResult result = brindle::bt::run_backtest(request, &client, progress, {}, workers);
        std::cout << result.to_json().dump() << '\n';
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "回测失败：" << e.what() << '\n';
        return 1;
    }
}

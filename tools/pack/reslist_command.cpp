// torvane-pack reslist RES_DIR --version V --url VERSION_RECORD_URL [--channel C]
#include "command.h"
#include "res_list_writer.h"

#include <iostream>
#include <memory>

namespace {

struct ReslistArgs {
    std::string resDir;
    ResListInfo info;
};

// Returns 0 on success and 1 on failure; the reason goes to stderr, so stdout carries only the
// success line.
int RunReslist(const ReslistArgs& args) {
    std::string error;
    if (!WriteResList(args.resDir, args.info, error)) {
        std::cerr << "torvane-pack reslist: " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << (std::filesystem::path(args.resDir) / "res_list_all.txt").string() << " (version "
              << args.info.version << ")\n";
    return 0;
}

const PackCommand kReslist{
    "reslist", "Write res_list_all.txt (path, name, MD5, length, time of every file) for a Res tree",
    [](CommandOptions& cmd) -> std::function<int()> {
        // The returned function reads these fields after this setup lambda has ended; the
        // shared_ptr it captures keeps them alive until then.
        auto args = std::make_shared<ReslistArgs>();
        cmd.Text("RES_DIR", args->resDir, "The Res folder to list", Need::ExistingDirectory);
        cmd.Text("--version", args->info.version, "Content version, e.g. 1.0.3", Need::Required);
        cmd.Text("--url", args->info.url, "Address of the version record the client fetches", Need::Required);
        // Not marked Required: without it the channel stays an empty string, which BuildResList
        // copies unchecked, unlike the version and address.
        cmd.Text("--channel", args->info.channel, "Distribution channel");
        return [args] { return RunReslist(*args); };
    }};

}  // namespace

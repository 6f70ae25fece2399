// torvane-gameserver [--port N]: a game-server peer on loopback. Prints the port it listens on
// as the first line of its output (so --port 0 works for tests and scripts) and runs until
// interrupted. See game_server.h for what it answers and the control commands.

#include <CLI/CLI.hpp>
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "game_server.h"

namespace {

// Takes netOutKey from a JSON file and leaves `key` alone on failure. Parsing runs with exceptions
// off, so malformed JSON gives a value that is no object and ends in the same message as a missing
// key.
bool ReadOutKey(const std::string& path, std::string& key) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "torvane-gameserver: cannot read %s\n", path.c_str());
        return false;
    }
    const nlohmann::json config = nlohmann::json::parse(in, nullptr, false);
    if (!config.is_object() || !config.contains("netOutKey") || !config["netOutKey"].is_string()) {
        std::fprintf(stderr, "torvane-gameserver: %s holds no \"netOutKey\" text\n", path.c_str());
        return false;
    }
    key = config["netOutKey"].get<std::string>();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"torvane-gameserver: a game-server peer on loopback for tests and the demo"};
    int port = 0;
    std::string bind = "127.0.0.1";
    std::string config;
    GameServerOptions options;
    app.add_option("--port", port, "port to listen on (0: any free port)")->check(CLI::Range(0, 65535));
    app.add_option("--bind", bind, "loopback address to listen on (127.0.0.1 or ::1)");
    app.add_option("--out-key", options.outKey, "the 11-character out key the clients scramble with");
    app.add_option("--config", config, "a package configuration JSON to take netOutKey from");
    app.add_flag("--silent", options.silent, "answer nothing");
    app.add_flag("--split", options.split, "write each answer in three pieces");
    app.add_option("--merge", options.merge, "write the first N answers of a client in one write");
    app.add_option("--close-after", options.closeAfter, "close a client after N messages");
    app.add_option("--oversize", options.oversize, "answer a client's first message with a prefix of this length");
    app.add_option("--frame-cap", options.frameCap, "the largest request body accepted, in bytes");
    app.add_option("--notice", options.notice, "a text pushed to each client after its first answer");
    CLI11_PARSE(app, argc, argv);

    // Read after the command line, so the key from --config replaces one given with --out-key.
    // Unusable settings end with code 2, a failure while running with 1.
    if (!config.empty() && !ReadOutKey(config, options.outKey)) return 2;
    if (options.outKey.size() != 11) {
        std::fprintf(stderr, "torvane-gameserver: an 11-character out key is needed (--out-key or --config)\n");
        return 2;
    }
    std::error_code error;
    // Only numeric addresses parse, so "localhost" is refused here too.
    const asio::ip::address address = asio::ip::make_address(bind, error);
    if (error || !address.is_loopback()) {
        std::fprintf(stderr, "torvane-gameserver: --bind must be a loopback address, not \"%s\"\n", bind.c_str());
        return 2;
    }

    // By default, writing to a pipe or socket whose reader is gone can end the process; ignored,
    // it becomes an error of that write.
    std::signal(SIGPIPE, SIG_IGN);
    asio::io_context io;
    try {
        // The constructor binds and listens, and throws when it cannot, for example when the port
        // is taken.
        GameServer server(io, {address, static_cast<unsigned short>(port)}, options);
        // Printed once the socket listens, so a script that reads the port can connect at once.
        // With --port 0 this is the port the system chose, and endl flushes it through a pipe.
        std::cout << server.Port() << std::endl;
        asio::signal_set signals(io, SIGINT, SIGTERM);
        // Stopping makes run() return without waiting for open connections, and the program ends
        // with 0.
        signals.async_wait([&io](const std::error_code&, int) { io.stop(); });
        io.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "torvane-gameserver: %s\n", e.what());
        return 1;
    }
    return 0;
}

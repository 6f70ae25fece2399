// torvane-devserver, run as the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/web/http_client.h"
#include "support/temp_dir.h"
#include "tool_process.h"

namespace {

// The server on `dir` with `extra` arguments, on the port it announced.
struct Server {
    pid_t pid = -1;
    FILE* stream = nullptr;
    std::string base;

    Server(const std::string& dir, std::vector<std::string> extra) {
        // The arguments are made before the fork: the child of a process with threads must not
        // allocate before exec.
        const std::string program = testtools::Binary("tools/devserver/torvane-devserver");
        std::vector<std::string> args = {program, dir, "--port", "0", "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        stream = fdopen(out[0], "r");
        char line[64] = {};
        if (pid > 0 && fgets(line, sizeof line, stream)) base = "http://127.0.0.1:" + std::to_string(std::atoi(line));
    }
    // SIGTERM; the exit status (-1 when it did not exit by itself).
    int Stop() {
        kill(pid, SIGTERM);
        int status = 0;
        const bool waited = waitpid(pid, &status, 0) == pid;
        pid = -1;
        return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Server() {
        if (pid > 0) Stop();
        if (stream) fclose(stream);
    }
};

TEST(DevServer, ServesTheFolderOnTheAnnouncedPortAndStopsOnSigterm) {
    testsupport::TempDir dir;
    dir.Write("1.0.1/ab/ui.ab", "bundle");
    dir.Write("version.json", R"({"versions":[]})");
    testsupport::TempDir outside;
    outside.Write("secret.txt", "secret");

    // The same answers with and without a rate limit.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--rate", "64"}}) {
        const std::string mode = extra.empty() ? "plain" : "limited";
        Server server(dir.Str(), extra);
        ASSERT_FALSE(server.base.empty()) << mode;
        const std::string& base = server.base;

        engine::HttpOptions options;
        options.headers = {"Range: bytes=0-"};
        auto r = engine::HttpClient::Get(base + "/1.0.1/ab/ui.ab", options);
        EXPECT_TRUE(r.ok) << mode << ": " << r.error;
        EXPECT_EQ(r.body, "bundle") << mode;
        EXPECT_EQ(engine::HttpClient::Get(base + "/version.json").body, R"({"versions":[]})") << mode;
        EXPECT_EQ(engine::HttpClient::Get(base + "/nothing.txt").status, 404) << mode;
        const std::string escape = "/../" + outside.Path().filename().string() + "/secret.txt";
        EXPECT_FALSE(engine::HttpClient::Get(base + escape).ok) << mode;
        EXPECT_FALSE(engine::HttpClient::Get(base + "/%2e%2e/%2e%2e/etc/hostname").ok) << mode;

        EXPECT_EQ(server.Stop(), 0) << mode;
    }
}

TEST(DevServer, ARateLimitSpreadsAResponseOverTime) {
    testsupport::TempDir dir;
    std::string big(48 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    dir.Write("music.ab", big);
    Server server(dir.Str(), {"--rate", "64"});
    ASSERT_FALSE(server.base.empty());

    engine::HttpOptions options;
    options.headers = {"Connection: close"};  // no connection kept open for the server to wait on when it stops
    const auto start = std::chrono::steady_clock::now();
    const auto r = engine::HttpClient::Get(server.base + "/music.ab", options);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, big) << "every byte, in order";
    // 48 KB at 64 KB a second: three quarters of a second, never much less.
    EXPECT_GE(took, std::chrono::milliseconds(500));
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace

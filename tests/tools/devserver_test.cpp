// torvane-devserver, run as the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/web/http_client.h"
#include "support/temp_dir.h"
#include "tool_process.h"

namespace {

TEST(DevServer, ServesTheFolderOnTheAnnouncedPortAndStopsOnSigterm) {
    testsupport::TempDir dir;
    dir.Write("1.0.1/ab/ui.ab", "bundle");
    dir.Write("version.json", R"({"versions":[]})");
    testsupport::TempDir outside;
    outside.Write("secret.txt", "secret");

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string program = testtools::Binary("tools/devserver/torvane-devserver");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        execl(program.c_str(), program.c_str(), dir.Str().c_str(), "--port", "0", "--quiet", nullptr);
        _exit(127);
    }
    close(out[1]);
    FILE* stream = fdopen(out[0], "r");
    char line[64] = {};
    ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
    const int port = std::atoi(line);
    ASSERT_GT(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port);

    engine::HttpOptions options;
    options.headers = {"Range: bytes=0-"};
    auto r = engine::HttpClient::Get(base + "/1.0.1/ab/ui.ab", options);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, "bundle");
    EXPECT_EQ(engine::HttpClient::Get(base + "/version.json").body, R"({"versions":[]})");
    EXPECT_EQ(engine::HttpClient::Get(base + "/nothing.txt").status, 404);
    const std::string escape = "/../" + outside.Path().filename().string() + "/secret.txt";
    EXPECT_FALSE(engine::HttpClient::Get(base + escape).ok);
    EXPECT_FALSE(engine::HttpClient::Get(base + "/%2e%2e/%2e%2e/etc/hostname").ok);

    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fclose(stream);
}

}  // namespace

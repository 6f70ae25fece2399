#pragma once
// A client's folders in a temporary directory, the package configuration pointing the address
// look-ups at loopback, an HTTP server with fault injection for the update server, and an
// engine on the simulated clock whose frames are pumped until a condition holds.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "launch/launch_style.h"
#include "launch/res_list_template.h"
#include "launch/version_template.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace launchtest {

// Counts log lines from any thread (the engine's LogCapture is for the main thread only).
class SharedLog {
public:
    SharedLog();
    ~SharedLog();
    int Count(const std::string& fragment) const;
    std::vector<std::string> Lines() const;

private:
    engine::ListenerId id_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// A file of a content tree: its list entry and its bytes.
struct ContentFile {
    std::string path;
    std::string bytes;
};

// Two releases of a small tree: the second changes one file, keeps one, drops one and adds one.
inline const std::vector<ContentFile> kReleaseOne = {
    {"ab/ui.ab", "ui v1"}, {"Lua/Main.lua", "main v1"}, {"old.txt", "old"}};
inline const std::vector<ContentFile> kReleaseTwo = {
    {"ab/ui.ab", "ui v2"}, {"Lua/Main.lua", "main v1"}, {"new.txt", "new"}};

ResItemTemplate ItemFor(const ContentFile& file);
std::vector<ResItemTemplate> ItemsFor(const std::vector<ContentFile>& files);
// `size` bytes that differ all along, so a lost or doubled chunk changes the MD5; `seed` makes
// another file of the same size.
std::string Pattern(std::size_t size, int seed);
ResListTemplate ListOf(const std::string& version, const std::string& url, const std::vector<ContentFile>& files);

// Puts the process-wide state back when made: the first base of a world, so that the world's
// own members (the log it listens to) come after it.
struct FreshProcessState {
    FreshProcessState() { engine::ResetProcessState(); }
};

// One client's world. Made fresh per test, or per case of a table (one engine at a time), each
// as a process of its own would start.
class LaunchEnv : private FreshProcessState {
public:
    LaunchEnv();
    virtual ~LaunchEnv();
    LaunchEnv(const LaunchEnv&) = delete;
    LaunchEnv& operator=(const LaunchEnv&) = delete;

    engine::Engine& Eng() { return *engine_; }
    // Ends the engine (quit hooks, downloads aborted) and waits for the workers to let go.
    void ShutdownEngine();

    std::string Data() const { return (dir_.Path() / "data").string(); }
    std::string DataRes() const { return Data() + "/Res/"; }
    // Where an update's files wait for their install.
    std::string DataStaging() const { return Data() + "/ResStaging/"; }
    std::string Packaged() const { return (dir_.Path() / "packaged").string(); }

    // The release folder the server answers from: <server folder>/<path>.
    void WriteServerFile(const std::string& path, const std::string& bytes);
    void WritePackagedList(const ResListTemplate& list);
    void WriteWritableList(const ResListTemplate& list);
    void WriteWritableFile(const std::string& path, const std::string& bytes);
    void WriteStagedFile(const std::string& path, const std::string& bytes);
    std::string ReadFile(const std::string& fullPath) const;
    // A release of `files` as version `version` below /<version>/ on the server, with its list.
    std::string Publish(const std::string& version, const std::vector<ContentFile>& files);
    std::string RecordUrl() const { return server_.Url("/version.json"); }
    void ServeRecord(const VersionTemplate& record);

    // Frames (with a short real sleep between them, so the workers get on) until `done` holds;
    // false when it does not within `seconds` of real time.
    bool Pump(const std::function<bool()>& done, double seconds = 20);

    // The ShowUi reports so far.
    std::vector<LAUNCH_STYLE> Shown() const;

    testsupport::TempDir dir_;
    testsupport::HttpTestServer server_;
    SharedLog logs_;
    std::atomic<int> successes_{0};
    std::atomic<int> failures_{0};

private:
    std::unique_ptr<engine::Engine> engine_;
    mutable std::mutex shownMutex_;
    std::vector<LAUNCH_STYLE> shown_;
    engine::ListenerId showId_ = 0, successId_ = 0, failId_ = 0;
};

class LaunchTest : public ::testing::Test, public LaunchEnv {};

}  // namespace launchtest

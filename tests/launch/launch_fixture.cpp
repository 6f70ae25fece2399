/*
 * Builds and tears down a disposable client world for the launch tests. The constructor points the
 * engine's folders into a temporary directory, registers a package configuration that names the
 * local server, starts the engine and subscribes to three static launch notifications. A test then
 * writes lists, files and a version record, starts the flow and calls Pump, which runs frames
 * until a condition holds. Reports land in shown_ under a mutex or in atomic counters, and the
 * tests read them from there. Teardown stops the engine before it removes the subscriptions.
 */
#include "launch_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/thread_pool.h"
#include "engine/crypto/md5.h"
#include "engine/io/read_file.h"
#include "engine/native/url_opener.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "engine/prefs/pref_store.h"
#include "launch/down_unit.h"
#include "launch/launch_manager.h"
#include "launch/record_json.h"
#include "platform/bugly_initer.h"
#include "platform/thinking_analytics_mgr.h"
#include "resload/file_tool.h"
#include "resload/res_config.h"
#include "util/event_dispatcher.h"

namespace fs = std::filesystem;

namespace launchtest {
namespace {

// An output stream does not create folders, so the parents are made first. Binary mode keeps line
// ends as they are, so the file on disk matches the length and MD5 that ItemFor takes from the
// same bytes.
void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

}  // namespace

SharedLog::SharedLog() {
    id_ = engine::Log::AddListener([this](const std::string& text, const std::string&, engine::LogType) {
        std::lock_guard lock(mutex_);
        lines_.push_back(text);
    });
}

// The listener captured this, so it has to be gone before the mutex and the lines are destroyed.
SharedLog::~SharedLog() { engine::Log::RemoveListener(id_); }

// Counts lines, not occurrences: a line that holds the fragment twice adds one.
int SharedLog::Count(const std::string& fragment) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) n += line.find(fragment) != std::string::npos;
    return n;
}

// Hands out a copy, so a caller can walk it while other threads go on logging.
std::vector<std::string> SharedLog::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// MD5 and length come from the bytes themselves, so the entry agrees with the file Publish writes.
// {"ab/ui.ab", "ui v2"} gives the name "ui.ab" and the length 5.
ResItemTemplate ItemFor(const ContentFile& file) {
    ResItemTemplate item;
    item.path = file.path;
    item.name = fs::path(file.path).filename().string();
    item.md5 = engine::Md5Hex(file.bytes);
    item.length = static_cast<std::int64_t>(file.bytes.size());
    item.time = "2024-01-01 00:00:00";
    return item;
}

std::vector<ResItemTemplate> ItemsFor(const std::vector<ContentFile>& files) {
    std::vector<ResItemTemplate> items;
    for (const ContentFile& f : files) items.push_back(ItemFor(f));
    return items;
}

std::string Pattern(std::size_t size, int seed) {
    std::string s(size, '\0');
    // i * 131 alone would repeat every 256 bytes; i / 251 adds one more after each 251 bytes and
    // breaks that period. With seed 1, byte 0 is 7, byte 1 is 138 and byte 251 is 121 instead of
    // 120.
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xff);
    return s;
}

ResListTemplate ListOf(const std::string& version, const std::string& url, const std::vector<ContentFile>& files) {
    ResListTemplate list;
    list.version = version;
    list.url = url;
    // The list is optional: it must hold a value before the loop can push into it, and with no
    // files the result is a present but empty list.
    list.res_list.emplace();
    for (const ContentFile& f : files) list.res_list->push_back(ItemFor(f));
    return list;
}

// The server's folder is derived from dir_, which works because dir_ is declared before server_.
LaunchEnv::LaunchEnv() : server_(dir_.Path() / "server") {
    engine::Paths::SetWritableDataFolder(Data());
    engine::Paths::SetPackagedFolder(Packaged());
    engine::Paths::SetAppDataFolder((dir_.Path() / "app").string());
    engine::BuiltinResources::Register(
        "Config/packageConfig",
        R"({"versionCode":"1.0.0","channel":"test","buglyAppId":"test-app","addressEchoPage":")" + server_.Url("/ip") +
            R"(","localAddressProbe":"127.0.0.1"})");
    server_.SetBody("/ip", "<html>Current IP Address: 127.0.0.1</html>", "text/html");
    // Short time-outs: a stalled server fails a download in a second, not in five.
    DownUnit::rwTimeOut = 1000;
    DownUnit::timeOutWait = 2000;
    engine::UrlOpener::StartRecording();
    // Made after the folders and the configuration are set, so whatever the engine reads as it
    // starts finds this world's values.
    engine_ = std::make_unique<engine::Engine>();

    showId_ = LaunchManager::ShowUi.Add([this](LAUNCH_STYLE s) {
        std::lock_guard lock(shownMutex_);
        shown_.push_back(s);
    });
    successId_ = LaunchManager::UpdateSuccess.Add([this] { ++successes_; });
    failId_ = LaunchManager::UpdateFail.Add([this] { ++failures_; });
}

// May be called by a test and again by the destructor, since resetting an empty pointer does
// nothing. Eng() must not be used afterwards.
void LaunchEnv::ShutdownEngine() {
    engine_.reset();
    engine::ThreadPool::Shared().WaitIdle();
}

LaunchEnv::~LaunchEnv() {
    // The engine goes first (quit hooks, aborted downloads), then the workers must be done
    // before the folders and the listeners they use go away.
    ShutdownEngine();
    // These notifications are static and outlive the world, while their callbacks capture this.
    LaunchManager::ShowUi.Remove(showId_);
    LaunchManager::UpdateSuccess.Remove(successId_);
    LaunchManager::UpdateFail.Remove(failId_);
    engine::ResetProcessState();
}

void LaunchEnv::WriteServerFile(const std::string& path, const std::string& bytes) {
    Write(dir_.Path() / "server" / path, bytes);
}

// The packaged and the writable list share the relative name Res/res_list_all.txt and differ in
// their root folder.
void LaunchEnv::WritePackagedList(const ResListTemplate& list) {
    Write(fs::path(Packaged()) / "Res/res_list_all.txt", WriteRecord(list));
}

void LaunchEnv::WriteWritableList(const ResListTemplate& list) {
    Write(fs::path(Data()) / "Res/res_list_all.txt", WriteRecord(list));
}

void LaunchEnv::WriteWritableFile(const std::string& path, const std::string& bytes) {
    Write(fs::path(DataRes()) / path, bytes);
}

void LaunchEnv::WriteStagedFile(const std::string& path, const std::string& bytes) {
    Write(fs::path(DataStaging()) / path, bytes);
}

// A failed read gives a marker text, so a comparison tells a missing file from an empty one.
std::string LaunchEnv::ReadFile(const std::string& fullPath) const {
    std::string bytes;
    return engine::ReadWholeFile(fullPath, bytes) ? bytes : "<missing>";
}

// Files and list go below the version's folder, and the returned address ends in a slash so that
// paths can be appended. The list's own url is the version record's address, not the release
// folder.
std::string LaunchEnv::Publish(const std::string& version, const std::vector<ContentFile>& files) {
    for (const ContentFile& f : files) WriteServerFile(version + "/" + f.path, f.bytes);
    WriteServerFile(version + "/res_list_all.txt", WriteRecord(ListOf(version, RecordUrl(), files)));
    return server_.Url("/" + version + "/");
}

void LaunchEnv::ServeRecord(const VersionTemplate& record) {
    server_.SetBody("/version.json", WriteRecord(record), "application/json");
}

// The frame runs before the check, so done() sees what that frame delivered, and a condition that
// already holds still costs one frame. The steady clock keeps the deadline independent of changes
// to the system time.
bool LaunchEnv::Pump(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        Eng().Frame();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

std::vector<LAUNCH_STYLE> LaunchEnv::Shown() const {
    std::lock_guard lock(shownMutex_);
    return shown_;
}

}  // namespace launchtest

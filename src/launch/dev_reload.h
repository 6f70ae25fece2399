#pragma once
// DevReload: live reload for development builds (torvane --dev). It holds the dev server's
// release notification open (torvane-devserver --watch answers it the moment a release is
// published) and, for each new release, takes the update through the usual update path
// without asking: LaunchManager's check (version record, signed resource list, changed files
// by MD5) and DownLoadManager's download, verification and journaled install. Once the release
// is in, Installed is raised with what changed, scripts and bundles apart; what the running
// game does with them is up to its listeners (the client re-runs the scripts at once and
// takes the bundles at the next scene load).
//
// The notification is asked for beside the version record of the resource list in use
// (<record folder>/.torvane-dev/release), on a thread of its own; everything else runs on the
// main thread, one release at a time, and only once the launch screen is gone (its screen
// listens to the same launch notifications). A release refused on the way (a bad signature,
// a failed download) is logged and the running content stays; the next release is taken as
// usual. Nothing of this exists without --dev.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "launch/res_list_template.h"

class LaunchManager;
class DownLoadManager;

class DevReload : public engine::Component {
public:
    struct Change {
        std::int64_t release = 0;
        std::string version;
        std::vector<std::string> scripts;  // Res paths of new or changed scripts ("Lua/UI/Title.lua")
        std::vector<std::string> bundles;  // names of new or changed bundles ("title.ab"; "ab" is the manifest)
        double takenMs = 0;                // from the notification to the installed release
    };
    // Raised on the main thread once a release is installed.
    static inline engine::Event<const Change&> Installed;

    // Seconds the server holds a notification request before it answers anyway.
    static constexpr int kWaitSeconds = 20;

    // The notification's address beside a version record's ("http://h/version.json" ->
    // "http://h/.torvane-dev/release"); "" for an address without a folder.
    static std::string FeedUrl(const std::string& recordUrl);
    // What `after` brings that `before` does not have (by path and MD5).
    static Change Diff(const ResListTemplate& before, const ResListTemplate& after);

    // The notification's address; empty: beside the version record of the list in use.
    std::string feedUrl;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    struct Shared;

private:
    enum class Stage { Idle, Checking, Downloading };
    void Begin(std::int64_t release, const std::string& version);
    void Done();
    void Abandon(const std::string& why);
    void OnInstalled();

    std::shared_ptr<Shared> shared_;
    Stage stage_ = Stage::Idle;
    std::int64_t handled_ = -1;  // the release last taken (or found to bring nothing)
    std::int64_t release_ = 0;   // the one being taken
    std::string version_;
    std::optional<ResListTemplate> before_;
    std::chrono::steady_clock::time_point noticed_;
    engine::Ref<LaunchManager> launch_;
    engine::Ref<DownLoadManager> download_;
    engine::ListenerId showUi_ = 0, success_ = 0, fail_ = 0;
    bool listening_ = false;
};

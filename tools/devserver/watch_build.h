#pragma once
// The dev server's side of live reload: keeps a packed copy of a content source folder up to
// date and publishes it as a new release whenever its packed bytes change.
//
// Packing reuses torvane-pack's pieces and gives the same bytes as `torvane-pack build` (so a
// client packed from the same content has nothing to download until something is edited), but
// only what changed is packed again: a script whose text changed is scrambled again, a bundle
// whose folder's files changed is written again, the script manifest and the bundle manifest
// when the set of scripts or bundles changed. Templates and scenes are checked as the build
// checks them before any bundle is written; content with a problem is not published (every
// problem is reported) and the last release stays.
//
// A release is laid out as `torvane-pack release` lays it out (SERVER_DIR/<version>/ with the
// files and their res_list_all.txt, signed with the release key when one is given, the version
// record written last), its files hard-linked from the packed copy where the file system
// allows. Each release takes the next version (1.0.4 -> 1.0.5) and the next release number.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content_check.h"
#include "launch/res_list_template.h"

struct WatchOptions {
    std::filesystem::path contentDir;
    std::filesystem::path serverDir;
    std::filesystem::path workDir;  // the packed copy lives in workDir/Res
    std::string baseUrl;            // where serverDir is served, ends with '/'
    std::string recordName = "version.json";
    std::string version;  // the version clients have now; empty: the record's newest, else 1.0.0
    std::string channel = "dev";
    std::string signingKey;  // Ed25519 private key (PEM); empty: releases are not signed
};

struct WatchReport {
    bool published = false;
    std::string version;
    std::int64_t release = 0;
    std::vector<std::string> changed;   // Res paths whose packed bytes differ from the last release
    std::vector<std::string> problems;  // why nothing was published
    std::vector<std::string> notes;     // worth knowing, published all the same
    double packMs = 0;
    double signMs = 0;
    double publishMs = 0;
};

class WatchBuild {
public:
    explicit WatchBuild(WatchOptions options);

    // Packs the whole content once (the state clients are taken to have) and reads the server
    // folder's newest version and release number. False with the reason.
    bool Prepare(std::string& error);
    // Packs what changed since the last call and publishes a release when the packed bytes
    // differ from the last one's.
    WatchReport Rebuild();

    const std::string& Version() const { return version_; }
    std::int64_t Release() const { return release_; }
    std::size_t BundleCount() const { return bundleStamps_.size(); }
    std::size_t ScriptCount() const { return scripts_.size(); }
    const std::filesystem::path& ResDir() const { return resDir_; }

    // 1.0.4 -> 1.0.5.
    static std::string NextVersion(const std::string& version);

private:
    struct Md5Entry {
        std::uintmax_t size = 0;
        std::int64_t time = 0;
        std::string md5;
    };
    bool Pack(std::vector<std::string>& problems);
    bool PackScripts(std::vector<std::string>& problems, bool& manifestChanged);
    bool WriteManifest(std::string& error);
    std::optional<ResListTemplate> ListPacked(const std::string& version, std::string& error);
    bool Publish(const ResListTemplate& list, WatchReport& report);

    WatchOptions options_;
    std::filesystem::path resDir_;
    std::string version_;
    std::int64_t release_ = 0;
    std::set<std::string> ownVersions_;  // published by this server: later ones replace them in the record

    std::string scriptKey_;
    std::map<std::string, std::size_t> scripts_;       // "UI/Title.lua" -> hash of its text
    std::vector<std::string> scriptManifest_;          // "Lua/UI/Title.lua", ...
    std::map<std::string, std::string> bundleStamps_;  // bundle -> its inputs' names, sizes and times
    ContentPlan plan_;
    std::map<std::string, Md5Entry> md5s_;          // Res path -> MD5 while size and time hold
    std::map<std::string, std::string> published_;  // Res path -> MD5 of the last release (or the first pack)
    bool first_ = true;
    std::vector<std::string> notes_;  // of the pack under way
};

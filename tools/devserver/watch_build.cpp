/*
 * Packs a content folder into workDir/Res and publishes changes to the packed files as new version
 * folders. Prepare has to run first: it makes the output folder and settles the starting version
 * and release number. Each Rebuild then runs Pack (scripts, folder bundles, bundle manifest),
 * lists the packed files with their MD5s and compares those with the last release; a difference
 * goes on to Publish. The first Rebuild publishes nothing and only records what later ones compare
 * with. What the previous pack looked like is kept in memory alone, so a new process packs
 * everything again.
 */
#include "watch_build.h"

#include "bundle_file.h"
#include "content_tree.h"
#include "lua_step.h"
#include "res_list_writer.h"

#include "engine/asset/asset_bundle_manifest.h"
#include "engine/crypto/signature.h"
#include "engine/io/read_file.h"
#include "launch/record_json.h"
#include "launch/release_signature.h"
#include "launch/res_path.h"
#include "launch/update_state.h"
#include "launch/version_template.h"
#include "resload/file_tool.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const std::string kManifestBundle = "ab";
const std::string kManifestAsset = "assetbundlemanifest";
const std::string kScriptBundle = kScriptManifestFolder + ".ab";

// Name, size and time of a file, as one line: a folder's bundle is packed again when any line
// of its folder changes.
std::string FileStamp(const std::string& name, const fs::path& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return name + "\0missing\n";
    // The inode and the nanoseconds catch a file that was swapped for another of the same size
    // within the same second.
    return name + '\0' + std::to_string(st.st_size) + '\0' + std::to_string(st.st_mtim.tv_sec) + '.' +
           std::to_string(st.st_mtim.tv_nsec) + '\0' + std::to_string(st.st_ino) + '\n';
}

std::string FolderStamp(const ContentFolder& folder) {
    std::string stamp;
    for (const ContentFile& file : folder.files) stamp += FileStamp(file.name, file.path);
    // The .depends file counts as an input too, so editing it alone marks the folder as changed.
    if (folder.dependsFile) stamp += FileStamp(".depends", *folder.dependsFile);
    return stamp;
}

// Puts `from` at `to`, as a second name for the same file where that is possible. A linked release
// shares its bytes with the packed copy, so a packed file has to be replaced by a new file and not
// rewritten in place, or releases already published would change with it.
bool LinkOrCopy(const fs::path& from, const fs::path& to, std::string& error) {
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    // create_hard_link fails when the target exists, so an old file has to go first. Errors of
    // this step and the one before are not looked at: if they matter, the link and the copy fail
    // as well.
    fs::remove(to, ec);
    fs::create_hard_link(from, to, ec);
    if (ec) {
        // Another file system (or one without links): a copy serves as well.
        ec.clear();
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) error = "cannot place " + to.string() + ": " + ec.message();
    return !ec;
}

// The highest release number signed into the server folder so far (0 when none).
std::int64_t HighestRelease(const fs::path& serverDir) {
    std::int64_t highest = 0;
    std::error_code ec;
    // With a folder that does not exist the iterator starts at its end, and the result is 0.
    // Subfolders without a readable signature file are passed over, so unsigned releases do not
    // count.
    for (const auto& entry : fs::directory_iterator(serverDir, ec)) {
        const fs::path sig = entry.path() / (ResConfig::RES_LIST_FILE + kReleaseSignatureSuffix);
        std::string text;
        if (!entry.is_directory(ec) || !engine::ReadWholeFile(sig.string(), text)) continue;
        if (const auto signature = ReadReleaseSignature(text)) highest = std::max(highest, signature->release);
    }
    return highest;
}

// Splits at the dots: "1.0.4" gives {1, 0, 4}. A part that does not start with a number counts as
// 0, and an empty text gives {0}, so the result has at least one element, which NextVersion relies
// on.
std::vector<std::int64_t> Parts(const std::string& version) {
    std::vector<std::int64_t> parts;
    std::size_t start = 0;
    while (start <= version.size()) {
        const std::size_t dot = std::min(version.find('.', start), version.size());
        std::int64_t value = 0;
        std::from_chars(version.data() + start, version.data() + dot, value);
        parts.push_back(value);
        start = dot + 1;
    }
    return parts;
}

// Compares part by part as numbers, so 1.0.10 is newer than 1.0.9, which a comparison of the texts
// would get wrong. When one is the start of the other, the longer is newer: 1.0.0 against 1.0.
bool Newer(const std::string& a, const std::string& b) { return Parts(a) > Parts(b); }

}  // namespace

WatchBuild::WatchBuild(WatchOptions options) : options_(std::move(options)), resDir_(options_.workDir / "Res") {}

// Only the last part grows, with no carry into the one before: 1.0.9 becomes 1.0.10.
std::string WatchBuild::NextVersion(const std::string& version) {
    std::vector<std::int64_t> parts = Parts(version);
    ++parts.back();
    std::string next;
    for (std::size_t i = 0; i < parts.size(); ++i) next += (i ? "." : "") + std::to_string(parts[i]);
    return next;
}

bool WatchBuild::Prepare(std::string& error) {
    std::error_code ec;
    fs::create_directories(resDir_ / "ab", ec);
    if (ec) {
        error = "cannot make " + resDir_.string() + ": " + ec.message();
        return false;
    }
    // A trial signature shows an unusable key at the start, not at the first release, when the
    // files have already been laid out.
    if (!options_.signingKey.empty()) {
        std::string probe;
        if (!engine::Sign(options_.signingKey, "probe", probe, &error)) {
            error = "the signing key is not usable: " + error;
            return false;
        }
    }
    version_ = options_.version;
    // The version given in the options wins, then the record's maxVersion, then 1.0.0. A record
    // that is missing, does not parse or holds no proper maxVersion is no error here; the default
    // simply stays.
    if (version_.empty()) {
        version_ = "1.0.0";
        std::string text;
        const fs::path record = options_.serverDir / options_.recordName;
        if (fs::exists(record, ec) && engine::ReadWholeFile(record.string(), text))
            if (const auto existing = ReadRecord<VersionTemplate>(text))
                if (existing->maxVersion && IsVersionText(*existing->maxVersion)) version_ = *existing->maxVersion;
    }
    if (!IsVersionText(version_)) {
        error = "version \"" + version_ + "\" is not dot-separated whole numbers, e.g. 1.0.0";
        return false;
    }
    // Publish adds one to this, so the first release after a highest of 7 is 8, even when the
    // version was set by the options.
    release_ = HighestRelease(options_.serverDir);
    return true;
}

// Scrambles the scripts whose text or key changed, drops the packed copies of those that are gone,
// and rewrites the script manifest when the set of names changed. bundleSetChanged tells Pack
// whether the script bundle appeared or vanished, and is set only on success.
bool WatchBuild::PackScripts(std::vector<std::string>& problems, bool& bundleSetChanged) {
    const fs::path luaDir = options_.contentDir / ContentTree::kScriptFolder;
    const fs::path packedLua = resDir_ / ContentTree::kScriptFolder;
    std::error_code ec;
    std::map<std::string, std::size_t> now;
    std::vector<fs::path> toPack;
    if (fs::is_directory(luaDir, ec)) {
        std::string error;
        const std::string key = ContentScriptKey(options_.contentDir, error);
        if (key.empty()) {
            problems.push_back(error);
            return false;
        }
        const bool keyChanged = key != scriptKey_;
        for (fs::recursive_directory_iterator it(luaDir, ec), end; !ec && it != end; it.increment(ec)) {
            if (!it->is_regular_file() || it->path().extension() != LoadLuaMgr::LUA_END) continue;
            const std::string rel = it->path().lexically_relative(luaDir).generic_string();
            if (rel.find_first_of("\n\r\\") != std::string::npos) {
                problems.push_back("Lua/" + rel + ": a script path may not hold line breaks or back-slashes");
                continue;
            }
            std::string text;
            if (!engine::ReadWholeFile(it->path().string(), text, &error)) {
                problems.push_back(error);
                continue;
            }
            // The hashes are compared only within one run, which is as long as std::hash promises
            // equal results for equal texts.
            const std::size_t hash = std::hash<std::string>{}(text);
            now[rel] = hash;
            const auto old = scripts_.find(rel);
            // A new key makes every packed script out of date, whatever its text. The check on
            // disk brings back a packed file that was deleted from the work folder.
            if (keyChanged || old == scripts_.end() || old->second != hash || !fs::exists(packedLua / rel, ec))
                toPack.push_back(it->path());
        }
        if (ec) problems.push_back(luaDir.string() + ": " + ec.message());
        // The whole folder is read before the first script is scrambled, so one pass reports the
        // problems of all scripts, and a problem found here leaves the packed copies untouched.
        if (!problems.empty()) return false;
        for (const fs::path& file : toPack) {
            const std::string rel = file.lexically_relative(luaDir).generic_string();
            if (!ScrambleScript(file, packedLua / rel, key, error)) {
                problems.push_back(error);
                return false;
            }
        }
        // Kept only once every script in toPack is scrambled. Set any earlier, a failure half way
        // would leave scripts packed under the old key with nothing to mark them as changed.
        scriptKey_ = key;
    }
    // When the Lua folder is gone, `now` is empty and every script known from the last pack is
    // removed.
    for (const auto& [rel, hash] : scripts_)
        if (!now.count(rel)) fs::remove(packedLua / rel, ec);

    std::vector<std::string> manifest;
    // A map is walked in key order, so the same set of scripts gives the same manifest whatever
    // order the folder was read in. It holds names only: editing a script's text does not cause a
    // rewrite.
    for (const auto& [rel, hash] : now) manifest.push_back(ContentTree::kScriptFolder + "/" + rel);
    const bool hadScripts = !scripts_.empty();
    scripts_ = std::move(now);
    if (manifest != scriptManifest_ || (!manifest.empty() && !fs::exists(resDir_ / "ab" / kScriptBundle, ec))) {
        std::string error;
        if (manifest.empty()) {
            fs::remove(resDir_ / "ab" / kScriptBundle, ec);
        } else if (!WriteBundleFile(resDir_ / "ab" / kScriptBundle,
                                    {{kScriptManifestEntry, {}, ScriptManifestText(manifest)}}, error)) {
            problems.push_back(error);
            return false;
        }
        // Only lines new to the manifest are noted, so a misplaced script is mentioned once and
        // not on each rebuild. This needs the old scriptManifest_, which is why it is replaced
        // after the loop.
        for (const std::string& line : manifest)
            if (!IsScriptUnderAHead(line) &&
                std::find(scriptManifest_.begin(), scriptManifest_.end(), line) == scriptManifest_.end())
                notes_.push_back(line + " is outside " + ResConfig::LUA_PATH_FRAME + ", " + ResConfig::LUA_PATH_GAME +
                                 " and " + ResConfig::LUA_PATH_BINDING + ": the client will not find it");
        scriptManifest_ = manifest;
    }
    // True only on the step from no scripts to some, or back. Adding a second script leaves the
    // set of bundles as it was.
    bundleSetChanged = hadScripts != !scripts_.empty();
    return true;
}

// Lists the bundles from bundleStamps_, scripts_ and plan_, so Pack has to bring all three up to
// date before calling this. The set puts the script bundle in its sorted place among the others,
// and a bundle the plan has no dependencies for is listed with none.
bool WatchBuild::WriteManifest(std::string& error) {
    std::vector<engine::AssetBundleManifest::Bundle> listed;
    std::set<std::string> names;
    for (const auto& [name, stamp] : bundleStamps_) names.insert(name);
    if (!scripts_.empty()) names.insert(kScriptBundle);
    for (const std::string& name : names) {
        const auto deps = plan_.dependencies.find(name);
        listed.push_back({name, deps == plan_.dependencies.end()
                                    ? std::vector<std::string>{}
                                    : std::vector<std::string>(deps->second.begin(), deps->second.end())});
    }
    const engine::AssetBundleManifest manifest(std::move(listed), plan_.scenes);
    return WriteBundleFile(resDir_ / "ab" / kManifestBundle, {{kManifestAsset, {}, manifest.Write()}}, error);
}

// Finds the folders whose stamp changed, checks the content, writes their bundles and then the
// bundle manifest. PackScripts comes before the folders because the name check below needs the
// current scripts_.
bool WatchBuild::Pack(std::vector<std::string>& problems) {
    ContentTree tree;
    if (!ScanContent(options_.contentDir, tree, problems)) return false;
    bool bundleSetChanged = false;
    if (!PackScripts(problems, bundleSetChanged)) return false;

    std::map<std::string, std::string> stamps;
    // These point into tree.folders, which must not be changed while they are in use.
    std::vector<const ContentFolder*> changed;
    std::error_code ec;
    for (const ContentFolder& folder : tree.folders) {
        // Both would be written to the same file under ab, one over the other. Without scripts
        // there is no script bundle, and the folder may have the name.
        if (folder.bundle == kScriptBundle && !scripts_.empty()) {
            problems.push_back(folder.path + ": the folder's bundle " + kScriptBundle + " is the script manifest's");
            return false;
        }
        std::string stamp = FolderStamp(folder);
        const auto old = bundleStamps_.find(folder.bundle);
        if (old == bundleStamps_.end() || old->second != stamp || !fs::exists(resDir_ / "ab" / folder.bundle, ec))
            changed.push_back(&folder);
        stamps[folder.bundle] = std::move(stamp);
    }
    std::vector<std::string> removed;
    for (const auto& [name, stamp] : bundleStamps_)
        if (!stamps.count(name)) removed.push_back(name);

    if (!changed.empty() || !removed.empty()) {
        // A template may point into any folder: the whole content is checked, as the build does.
        ContentPlan plan;
        // Returning here leaves bundleStamps_ as it was, so the changed folders still differ from
        // their stamps on the next call, and the content is checked again. The same holds when
        // writing a bundle fails below.
        if (!CheckContent(tree, plan, problems)) return false;
        plan_ = std::move(plan);
        std::string error;
        for (const ContentFolder* folder : changed) {
            std::vector<BundleEntry> entries;
            for (const ContentFile& file : folder->files) entries.push_back({file.name, file.path, {}});
            if (!WriteBundleFile(resDir_ / "ab" / folder->bundle, std::move(entries), error)) {
                problems.push_back(error);
                return false;
            }
        }
        for (const std::string& name : removed) fs::remove(resDir_ / "ab" / name, ec);
    }
    // WriteManifest takes the bundle names from here, so the new stamps go in first.
    bundleStamps_ = std::move(stamps);
    // A folder whose files changed may bring other dependencies or scenes with it, so the manifest
    // is written again even when the set of bundles stayed the same.
    if (!changed.empty() || !removed.empty() || bundleSetChanged || !fs::exists(resDir_ / "ab" / kManifestBundle, ec)) {
        std::string error;
        if (!WriteManifest(error)) {
            problems.push_back(error);
            return false;
        }
    }
    return true;
}

// Builds the list from what lies in resDir_, not from what the last Pack touched. One path the
// client would refuse fails the whole list, and so the release.
std::optional<ResListTemplate> WatchBuild::ListPacked(const std::string& version, std::string& error) {
    std::vector<ResItemTemplate> items;
    std::map<std::string, Md5Entry> md5s;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(resDir_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string path = it->path().lexically_relative(resDir_).generic_string();
        if (path == ResConfig::RES_LIST_FILE || path.ends_with(".temp")) continue;
        std::string why;
        if (!IsSafeResPath(path, &why)) {
            error = "the client would refuse " + path + ": " + why;
            return std::nullopt;
        }
        struct stat st {};
        if (stat(it->path().c_str(), &st) != 0) continue;  // gone while the list was made
        // The MD5 of a file is worked out again only when the file was replaced.
        Md5Entry entry{
            static_cast<std::uintmax_t>(st.st_size),
            static_cast<std::int64_t>(st.st_ino) * 1000000007LL + st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec,
            {}};
        const auto cached = md5s_.find(path);
        if (cached != md5s_.end() && cached->second.size == entry.size && cached->second.time == entry.time)
            entry.md5 = cached->second.md5;
        else entry.md5 = FileTool::FileMD5(it->path().string());
        if (entry.md5.empty()) {
            error = "cannot read " + it->path().string();
            return std::nullopt;
        }
        ResItemTemplate item;
        item.path = path;
        item.name = it->path().filename().string();
        item.md5 = entry.md5;
        item.length = static_cast<std::int64_t>(st.st_size);
        item.time = ListTimeText(it->last_write_time(ec));
        items.push_back(std::move(item));
        md5s[path] = std::move(entry);
    }
    // An error also ends the loop. Without this check a walk cut short would pass for a complete
    // one, and the files not reached would be reported as removed.
    if (ec) {
        error = "cannot walk " + resDir_.string() + ": " + ec.message();
        return std::nullopt;
    }
    // The cache is replaced, not added to, so entries of files that are gone drop out. An early
    // return above keeps the old cache.
    md5s_ = std::move(md5s);
    // Directory order is unspecified; sorting gives the same files the same order each time.
    std::sort(items.begin(), items.end(),
              [](const ResItemTemplate& a, const ResItemTemplate& b) { return a.path < b.path; });
    ResListTemplate list;
    list.version = version;
    list.channel = options_.channel;
    list.url = options_.baseUrl + options_.recordName;
    // This differs on each call, so two lists of the same files differ as texts. Rebuild therefore
    // compares the MD5s of the items.
    list.modify_time = ListTimeText(fs::file_time_type::clock::now());
    list.res_list = std::move(items);
    return list;
}

WatchReport WatchBuild::Rebuild() {
    WatchReport report;
    const auto start = Clock::now();
    const bool first = first_;
    first_ = false;
    const bool packOk = Pack(report.problems);
    // Notes are handed over before the result is looked at, so they reach the report even when the
    // pack failed.
    report.notes = std::move(notes_);
    notes_.clear();
    if (!packOk) return report;
    std::string error;
    // Only a proposal: version_ moves on in Publish, so a rebuild that publishes nothing uses up
    // no version.
    const std::string next = NextVersion(version_);
    const std::optional<ResListTemplate> list = ListPacked(next, error);
    if (!list) {
        report.problems.push_back(error);
        return report;
    }
    report.packMs = MsSince(start);
    std::map<std::string, std::string> packed;
    for (const ResItemTemplate& item : list->Items()) {
        packed[item.path] = item.md5;
        // A path that is new or has another MD5 counts as changed. If a was 1 and b was 2, and now
        // a is 1 and c is 3, this loop reports c and the next one reports b as removed.
        const auto old = published_.find(item.path);
        if (old == published_.end() || old->second != item.md5) report.changed.push_back(item.path);
    }
    for (const auto& [path, md5] : published_)
        if (!packed.count(path)) report.changed.push_back(path + " (removed)");
    if (first) {
        // The first pack is what clients have: it is the base of the next release's changes.
        published_ = std::move(packed);
        report.changed.clear();
        return report;
    }
    // Saving a file without editing it changes its stamp and gets its bundle packed again, but
    // when the bytes come out the same there is nothing to release.
    if (report.changed.empty()) return report;
    // After a failed release published_ stays, so the next call finds the same differences and
    // tries again.
    if (Publish(*list, report)) published_ = std::move(packed);
    return report;
}

// Lays out the version folder, then the list, the signature and the record, in that order. The
// members change only at the end, so a failure at any step leaves version_ and release_ for the
// next attempt to use again.
bool WatchBuild::Publish(const ResListTemplate& list, WatchReport& report) {
    const auto start = Clock::now();
    const std::string& version = list.version;
    const std::int64_t release = release_ + 1;
    const fs::path versionDir = options_.serverDir / version;
    std::error_code ec;
    std::string error;
    // An attempt that failed part way leaves files under this same version; they must not mix with
    // the new ones.
    fs::remove_all(versionDir, ec);
    for (const ResItemTemplate& item : list.Items()) {
        if (!LinkOrCopy(resDir_ / item.path, versionDir / item.path, error)) {
            report.problems.push_back(error);
            return false;
        }
    }
    // The text is made once and used for both the file and the signature, so what is signed is
    // exactly what is written.
    const std::string listText = WriteRecord(list);
    if (!WriteFileAtomically(versionDir / ResConfig::RES_LIST_FILE, listText, error)) {
        report.problems.push_back(error);
        return false;
    }
    if (!options_.signingKey.empty()) {
        const auto signStart = Clock::now();
        ReleaseSignature signature;
        signature.release = release;
        if (!engine::Sign(options_.signingKey, SignedReleaseMessage(release, listText), signature.signature, &error) ||
            !WriteFileAtomically(versionDir / (ResConfig::RES_LIST_FILE + kReleaseSignatureSuffix),
                                 WriteReleaseSignature(signature), error)) {
            report.problems.push_back(error);
            return false;
        }
        report.signMs = MsSince(signStart);
    }

    // The record goes last: until it names the new version, clients stay on the last one.
    VersionTemplate record;
    const fs::path recordFile = options_.serverDir / options_.recordName;
    std::string text;
    // Without a record a new one is started. An existing one that cannot be read or parsed stops
    // the release, because writing over it would lose the other versions it lists.
    if (fs::exists(recordFile, ec)) {
        if (!engine::ReadWholeFile(recordFile.string(), text, &error)) {
            report.problems.push_back(error);
            return false;
        }
        auto existing = ReadRecord<VersionTemplate>(text, &error);
        if (!existing) {
            report.problems.push_back(recordFile.string() + " is not a version record (left as it is): " + error);
            return false;
        }
        record = std::move(*existing);
    }
    ::Version entry;
    entry.versionCode = version;
    entry.updateType = static_cast<int>(UPDATE_STATE::USABLE);
    entry.url = options_.baseUrl + version + "/";
    entry.description = "content " + version + " (live reload)";
    // The releases this server made before are superseded; the rest of the record stays.
    std::erase_if(record.versions,
                  [&](const ::Version& v) { return v.versionCode == version || ownVersions_.count(v.versionCode); });
    // The newest goes to the front. After 1.0.5 has been published by this process, publishing
    // 1.0.6 drops 1.0.5 from the record, while versions from elsewhere, or from an earlier run,
    // keep their order behind it.
    record.versions.insert(record.versions.begin(), entry);
    // maxVersion is never lowered: with 1.0.10 in the record, releasing 1.0.9 leaves it. A missing
    // or malformed one is replaced.
    if (!record.maxVersion || !IsVersionText(*record.maxVersion) || Newer(version, *record.maxVersion))
        record.maxVersion = version;
    if (!WriteFileAtomically(recordFile, WriteRecord(record), error)) {
        report.problems.push_back(error);
        return false;
    }
    version_ = version;
    release_ = release;
    ownVersions_.insert(version);
    report.published = true;
    report.version = version;
    report.release = release;
    // Signing happened inside this span and is reported on its own, so it is taken out.
    report.publishMs = MsSince(start) - report.signMs;
    return true;
}

#include "launch/res_install.h"

#include "engine/io/read_file.h"
#include "engine/log/log.h"
#include "resload/res_config.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

constexpr const char* kStagingFolder = "ResStaging";
constexpr const char* kBackupFolder = "ResBackup";
constexpr const char* kJournalFile = "res_install.journal";

// One install, recovery or clean-up at a time in this process: a launch that starts again (a
// new scene) must not recover a journal that a worker of the old run is still carrying out.
std::mutex gInstallLock;

bool Fail(std::string& why, std::string text) {
    why = std::move(text);
    return false;
}

// A file or a link to one: what a listed path names on disk.
bool IsThere(const std::string& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    return !ec && (fs::is_regular_file(status) || fs::is_symlink(status));
}

bool Move(const std::string& from, const std::string& to, std::string& why) {
    std::error_code ec;
    fs::create_directories(fs::path(to).parent_path(), ec);
    fs::rename(from, to, ec);
    if (ec) return Fail(why, "cannot move " + from + " to " + to + ": " + ec.message());
    return true;
}

// Makes a rename or a removal in `folder` durable before the next step relies on it.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void Notify(ResInstall::Step step, const std::string& path) {
    if (ResInstall::onStep) ResInstall::onStep(step, path);
}

// The folder part of a relative '/'-path ("" for a file at the top).
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

enum class Kind { File, Folder, Other };  // File: a regular file or a link

// Calls `each` with the name and kind of every entry of `folder` (none when it cannot be read).
// The kinds come with the listing where the file system gives them: no look-up per entry.
template <typename Each>
bool ListFolder(const std::string& folder, Each each) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat((folder + "/" + name).c_str(), &st) != 0) type = DT_UNKNOWN;
            else if (S_ISREG(st.st_mode)) type = DT_REG;
            else if (S_ISLNK(st.st_mode)) type = DT_LNK;
            else if (S_ISDIR(st.st_mode)) type = DT_DIR;
        }
        each(name, type == DT_REG || type == DT_LNK ? Kind::File : type == DT_DIR ? Kind::Folder : Kind::Other);
    }
    ::closedir(dir);
    return true;
}

// Which files (or links to them) a tree holds, one folder listing each instead of a look-up per
// path: an update of thousands of files touches only a few dozen folders.
class FolderListings {
public:
    explicit FolderListings(std::string root) : root_(std::move(root)) {}

    bool Has(const std::string& path) {
        const std::string folder = FolderOf(path);
        const std::string name = folder.empty() ? path : path.substr(folder.size() + 1);
        auto [it, fresh] = names_.try_emplace(folder);
        if (fresh) {
            auto& names = it->second;
            ListFolder(root_ + folder, [&names](const std::string& entry, Kind kind) {
                if (kind == Kind::File) names.insert(entry);
            });
        }
        return it->second.count(name) > 0;
    }

private:
    std::string root_;
    std::unordered_map<std::string, std::unordered_set<std::string>> names_;
};

}  // namespace

// A folder of new files goes into Res in one rename instead of one per file, when Res has no
// such folder yet (nothing of the old version is in it) and the staged folder holds only files
// of this install that replace nothing and are not the one that must go last. Checked anew by a
// recovery: a folder that is in Res already is not moved again.
class ResInstall::FolderMoves {
public:
    FolderMoves(const ResInstall& install, const Journal& journal) : install_(install), journal_(journal) {
        files_.insert(journal.files.begin(), journal.files.end());
        if (!journal.files.empty()) last_ = journal.files.back();
    }

    // True when `path` is in place in Res through a folder moved as a whole (now or before in
    // this install); false when it is to be moved on its own.
    bool MovedWithFolder(const std::string& path, std::string& why, bool& failed) {
        failed = false;
        if (moved_.count(path)) return true;
        // From the top: the first folder Res does not have yet, then the ones inside it.
        std::string folder = FolderOf(path);
        if (folder.empty()) return false;
        std::vector<std::string> chain;
        for (std::string f = folder; !f.empty(); f = FolderOf(f)) chain.push_back(f);
        std::reverse(chain.begin(), chain.end());
        bool missing = false;
        for (const std::string& f : chain) {
            if (!missing) {
                std::error_code ec;
                missing = fs::symlink_status(install_.res_ + f, ec).type() == fs::file_type::not_found;
                if (!missing) continue;
            }
            std::vector<std::string> inside;
            if (!Movable(f, inside)) continue;
            if (!Move(install_.staging_ + f, install_.res_ + f, why)) {
                failed = true;
                return false;
            }
            moved_.insert(inside.begin(), inside.end());
            return moved_.count(path) > 0;
        }
        return false;
    }

private:
    // The staged folder holds only files of the journal that may go early: their paths in `inside`.
    bool Movable(const std::string& folder, std::vector<std::string>& inside) {
        if (!looked_.insert(folder).second) return false;  // refused before
        return Holds(folder, inside) && !inside.empty();
    }
    bool Holds(const std::string& folder, std::vector<std::string>& inside) const {
        bool only = true;
        std::vector<std::string> folders;
        const bool listed = ListFolder(install_.staging_ + folder, [&](const std::string& name, Kind kind) {
            const std::string path = folder + "/" + name;
            if (kind == Kind::Folder) folders.push_back(path);
            else if (kind == Kind::File && files_.count(path) && path != last_ && !journal_.replaced.count(path))
                inside.push_back(path);
            else only = false;
        });
        if (!listed || !only) return false;
        for (const std::string& f : folders)
            if (!Holds(f, inside)) return false;
        return true;
    }

    const ResInstall& install_;
    const Journal& journal_;
    std::unordered_set<std::string> files_;
    std::string last_;
    std::unordered_set<std::string> moved_;
    std::unordered_set<std::string> looked_;  // folders already looked at
};

ResInstall::ResInstall(const std::string& writableFolder)
    : res_(writableFolder + "/" + ResConfig::RES_DIC + "/"),
      staging_(writableFolder + "/" + kStagingFolder + "/"),
      backup_(writableFolder + "/" + kBackupFolder + "/"),
      journal_(writableFolder + "/" + kJournalFile) {}

bool ResInstall::WriteJournal(const Journal& journal, std::string& why) const {
    const std::string text =
        nlohmann::json{{"files", journal.files}, {"replaced", journal.replaced}, {"stale", journal.stale}}.dump();
    const std::string temp = journal_ + ".temp";
    std::error_code ec;
    fs::create_directories(fs::path(journal_).parent_path(), ec);
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return Fail(why, "cannot create " + temp + ": " + std::strerror(errno));
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0 &&
                   ::fsync(::fileno(out)) == 0;
    const int error = errno;
    written = std::fclose(out) == 0 && written;
    if (!written) {
        fs::remove(temp, ec);
        return Fail(why,
                    "cannot write " + temp + " (" + std::to_string(text.size()) + " bytes): " + std::strerror(error));
    }
    // The rename is the commit: a journal is either all there or not there at all.
    fs::rename(temp, journal_, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Fail(why, "cannot move " + temp + " into place: " + ec.message());
    }
    SyncFolder(fs::path(journal_).parent_path().string());
    return true;
}

bool ResInstall::ReadJournal(Journal& journal, std::string& why) const {
    std::string text;
    if (!engine::ReadWholeFile(journal_, text, &why)) return false;
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return Fail(why, journal_ + " is not a readable install journal");
    for (const char* key : {"files", "replaced", "stale"}) {
        if (!j.contains(key) || !j[key].is_array()) return Fail(why, journal_ + " is not a readable install journal");
        for (const auto& entry : j[key])
            if (!entry.is_string()) return Fail(why, journal_ + " is not a readable install journal");
    }
    journal.files = j["files"].get<std::vector<std::string>>();
    const auto replaced = j["replaced"].get<std::vector<std::string>>();
    journal.replaced.insert(replaced.begin(), replaced.end());
    journal.stale = j["stale"].get<std::vector<std::string>>();
    return true;
}

// The old file goes to the backup first, so that the install can still be undone. A path whose
// staged file is gone was moved in before (a resumed install) when its target is there and, if
// it replaced a file, that file is in the backup; anything else means the staged file was lost.
bool ResInstall::MoveIn(const std::string& path, bool replaces, std::string& why) const {
    const std::string staged = staging_ + path;
    const std::string target = res_ + path;
    const std::string old = backup_ + path;
    if (!IsThere(staged)) {
        if (IsThere(target) && (!replaces || IsThere(old))) return true;
        return Fail(why, "the staged file " + staged + " is missing");
    }
    if (IsThere(target) && !IsThere(old)) {
        if (!Move(target, old, why)) return false;
        Notify(Step::OldMovedAside, path);
    }
    return Move(staged, target, why);
}

bool ResInstall::MoveOut(const std::string& path, std::string& why) const {
    const std::string target = res_ + path;
    if (!IsThere(target)) return true;
    return Move(target, backup_ + path, why);
}

bool ResInstall::Finish(const Journal& journal, std::string& why) const {
    FolderMoves folders(*this, journal);
    for (const std::string& path : journal.files) {
        bool failed = false;
        if (!folders.MovedWithFolder(path, why, failed)) {
            if (failed || !MoveIn(path, journal.replaced.count(path) > 0, why)) return false;
        }
        Notify(Step::FileMoved, path);
    }
    // Files the new list no longer holds go only now, after the switch.
    for (const std::string& path : journal.stale) {
        if (!MoveOut(path, why)) return false;
        Notify(Step::StaleMoved, path);
    }
    SyncFolder(res_);
    std::error_code ec;
    fs::remove(journal_, ec);
    if (ec) return Fail(why, "cannot remove " + journal_ + ": " + ec.message());
    SyncFolder(fs::path(journal_).parent_path().string());
    Notify(Step::JournalRemoved, journal_);
    Tidy();
    return true;
}

// Puts every old file back and the new ones into staging again (a retry need not download
// them), newest step first.
void ResInstall::RollBack(const Journal& journal) const {
    bool complete = true;
    std::string why;
    for (auto it = journal.stale.rbegin(); it != journal.stale.rend(); ++it)
        if (IsThere(backup_ + *it) && !Move(backup_ + *it, res_ + *it, why)) complete = false, engine::Log::Error(why);
    for (auto it = journal.files.rbegin(); it != journal.files.rend(); ++it) {
        const std::string staged = staging_ + *it;
        const std::string target = res_ + *it;
        const std::string old = backup_ + *it;
        // Only a file that was moved in goes back; an old one whose staged file was lost stays.
        const bool movedIn = !IsThere(staged) && IsThere(target) && (!journal.replaced.count(*it) || IsThere(old));
        if (movedIn && !Move(target, staged, why)) {
            complete = false;
            engine::Log::Error(why);
            continue;
        }
        if (IsThere(old) && !Move(old, target, why)) complete = false, engine::Log::Error(why);
    }
    if (!complete) {
        // The journal stays: the next start tries again rather than forget what is where.
        engine::Log::Error("the install could not be rolled back completely; the next start tries again");
        return;
    }
    std::error_code ec;
    fs::remove(journal_, ec);
    fs::remove_all(backup_, ec);
}

void ResInstall::RestoreBackup() const {
    std::error_code ec;
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(backup_, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory()) files.push_back(fs::relative(it->path(), backup_).generic_string());
    bool complete = true;
    std::string why;
    for (const std::string& path : files)
        if (!Move(backup_ + path, res_ + path, why)) complete = false, engine::Log::Error(why);
    if (!complete) return;
    fs::remove(journal_, ec);
    fs::remove_all(backup_, ec);
}

void ResInstall::Tidy() const {
    std::error_code ec;
    fs::remove_all(backup_, ec);
    fs::remove_all(staging_, ec);
}

void ResInstall::ClearStaging() {
    std::lock_guard lock(gInstallLock);
    std::error_code ec;
    fs::remove_all(staging_, ec);
    if (ec) engine::Log::Error("cannot empty " + staging_ + ": " + ec.message());
}

bool ResInstall::Install(const std::vector<std::string>& files, const std::vector<std::string>& stale,
                         std::string& why) {
    std::lock_guard lock(gInstallLock);
    Journal journal;
    journal.files = files;
    // The list goes in last: until it does, a start after a crash reads the old list, and the
    // journal puts the rest right before that.
    std::stable_partition(journal.files.begin(), journal.files.end(),
                          [](const std::string& path) { return path != ResConfig::RES_LIST_FILE; });
    for (const std::string& path : stale)
        if (std::find(files.begin(), files.end(), path) == files.end()) journal.stale.push_back(path);
    FolderListings staged(staging_);
    FolderListings installed(res_);
    for (const std::string& path : journal.files)
        if (!staged.Has(path))
            return Fail(why, "the staged file " + staging_ + path + " is missing; nothing is installed");
    for (const std::string& path : journal.files)
        if (installed.Has(path)) journal.replaced.insert(path);

    std::error_code ec;
    fs::remove_all(backup_, ec);
    if (!WriteJournal(journal, why)) {
        why += "; nothing is installed";
        return false;
    }
    Notify(Step::JournalWritten, journal_);
    if (Finish(journal, why)) return true;
    RollBack(journal);
    why += "; the installed files are back as they were";
    return false;
}

bool ResInstall::Recover() {
    std::lock_guard lock(gInstallLock);
    std::error_code ec;
    // A journal that was never committed: the install had not touched Res yet.
    fs::remove(journal_ + ".temp", ec);
    if (!IsThere(journal_)) {
        // Stopped after the switch, while tidying up: the old files are no longer needed.
        if (fs::exists(backup_, ec)) Tidy();
        return true;
    }
    Journal journal;
    std::string why;
    if (!ReadJournal(journal, why)) {
        engine::Log::Error("an interrupted install cannot be completed (" + why + "); the old files are put back");
        RestoreBackup();
        return false;
    }
    if (Finish(journal, why)) {
        engine::Log::Info("completed the install of " + std::to_string(journal.files.size()) +
                          " files that a stopped process left");
        return true;
    }
    engine::Log::Error("an interrupted install cannot be completed (" + why + "); the old files are put back");
    RollBack(journal);
    return false;
}

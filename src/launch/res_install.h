#pragma once
// ResInstall: puts a downloaded update into Res as one step that a killed process cannot leave
// half done. The update's files wait in a staging folder beside Res (same relative paths, the
// resource list among them); the install writes a small journal naming them, then moves each
// into Res (the old file goes to a backup folder first), the resource list last, then moves
// the files the new list no longer holds to the backup as well. Removing the journal is the
// moment the new version is in; the backup and the staging folder are emptied after that.
//
//   <writable data folder>/Res/                  what the loaders read (layout unchanged)
//   <writable data folder>/ResStaging/           the update being downloaded and verified
//   <writable data folder>/ResBackup/            the old files during an install
//   <writable data folder>/res_install.journal   present only while an install is under way
//
// Recover runs at start, before any list, script or bundle is read: a journal left by a killed
// install is completed; when it cannot be (a staged file went missing) the old files are put
// back. Either way the client is on one complete version. An install that fails on its own
// (a folder that cannot be written) is rolled back at once and keeps the staged files.

#include <functional>
#include <set>
#include <string>
#include <vector>

class ResInstall {
public:
    explicit ResInstall(const std::string& writableFolder);

    const std::string& ResRoot() const { return res_; }          // ends with '/'
    const std::string& StagingRoot() const { return staging_; }  // ends with '/'
    const std::string& BackupRoot() const { return backup_; }    // ends with '/'
    const std::string& JournalPath() const { return journal_; }

    // Moves the staged `files` (relative to Res; the resource list, when among them, goes last)
    // into Res and takes `stale` out of it. False with the reason when nothing changed, or when
    // what did change was put back.
    bool Install(const std::vector<std::string>& files, const std::vector<std::string>& stale, std::string& why);

    // Completes or rolls back an install a killed process left; true when nothing is left to do.
    // What it did is logged.
    bool Recover();

    // Empties the staging folder (a failed or abandoned update).
    void ClearStaging();

    // The steps of an install, in order, for observers that must stop a process at each one.
    enum class Step { JournalWritten, OldMovedAside, FileMoved, StaleMoved, JournalRemoved };
    static inline std::function<void(Step, const std::string& path)> onStep;

private:
    struct Journal {
        std::vector<std::string> files;
        std::set<std::string> replaced;  // files that had an old version in Res
        std::vector<std::string> stale;
    };
    bool WriteJournal(const Journal& journal, std::string& why) const;
    bool ReadJournal(Journal& journal, std::string& why) const;
    bool MoveIn(const std::string& path, bool replaces, std::string& why) const;
    bool MoveOut(const std::string& path, std::string& why) const;
    bool Finish(const Journal& journal, std::string& why) const;
    void RollBack(const Journal& journal) const;
    void RestoreBackup() const;
    void Tidy() const;

    class FolderMoves;

    std::string res_;
    std::string staging_;
    std::string backup_;
    std::string journal_;
};

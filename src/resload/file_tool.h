#pragma once
// Resolves content paths (relative to "Res", '/'-separated) to the copy that must be used —
// the downloaded one in the writable data folder first, the packaged one second — and reads
// content text files.

#include <optional>
#include <string>

class FileTool {
public:
    // The full path of a content file. The first resolution of a path is kept for the rest of
    // the process, so the launch flow finishes every download before any loader asks.
    // `isAsset` has no effect.
    static std::string FileAbsolutePath(const std::string& path, bool isAsset = false);
    // Forgets every kept resolution: an update installed while the game runs (live reload) put
    // files into the writable folder that earlier resolutions found only in the package.
    static void ForgetAbsolutePaths();

    // The two parts joined: a separator is added unless `path1` ends with one, a rooted `path2`
    // replaces `path1`; then every '\' becomes '/'.
    static std::string FileCombine(const std::string& path1, const std::string& path2);

    // Text of <packaged folder>/path, read through a web request (the packaged folder may be a
    // URL); nullopt with an error log when it cannot be read.
    static std::optional<std::string> FileReadFormStream(const std::string& path);

    // Text of <writable data folder>/path when that file exists, else nullopt.
    static std::optional<std::string> FileReadFormPersistent(const std::string& path);

    // MD5 of the file's bytes, 32 lowercase hex digits; "" with an error log on failure.
    static std::string FileMD5(const std::string& file);

    // Forgets every resolved path (tests).
    static void Reset();
};

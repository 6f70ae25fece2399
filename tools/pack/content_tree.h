#pragma once
// The content source folder as the packer sees it: every folder holding files is one bundle,
// named after its lower-cased path + ".ab" (the client's naming rule), except two folders at
// the top that are not bundles:
//   Lua/        script files, packed by the script step (build_step.h)
//   Resources/  built-in resources shipped next to the Res tree (Config/packageConfig.json, ...)
// Hidden files (".gitkeep") are left out; a folder's ".depends" names further folders its
// bundle depends on, one '/'-path per line ('#' starts a comment).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ContentFile {
    std::string name;  // the entry name in its bundle
    std::filesystem::path path;
};

struct ContentFolder {
    std::string path;                // '/'-separated below the content root, as written ("UI/Icons")
    std::string bundle;              // "ui/icons.ab"
    std::vector<ContentFile> files;  // by name
    std::optional<std::filesystem::path> dependsFile;
};

struct ContentTree {
    static inline const std::string kScriptFolder = "Lua";
    static inline const std::string kBuiltinFolder = "Resources";

    std::filesystem::path root;
    std::vector<ContentFolder> folders;  // by path
    bool hasScripts = false;
    bool hasBuiltins = false;
    std::size_t fileCount = 0;

    // The folder of a '/'-path, found as the client finds its bundle (case does not matter, a
    // leading '/' is ignored); null when there is none.
    const ContentFolder* Find(std::string_view folderPath) const;
};

// The bundle name of a folder path: lower case + ".ab".
std::string BundleNameOf(std::string_view folderPath);

// Reads the folder; false with the reasons in `errors` (files at the top, two folders whose
// names differ only in case, a bundle file that would have to be a folder too, special files).
bool ScanContent(const std::filesystem::path& root, ContentTree& tree, std::vector<std::string>& errors);

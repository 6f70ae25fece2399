/*
 * Walks the content folder once and turns it into a list of bundles with their files. ScanContent
 * first gathers files into a map keyed by folder path, then sorts, drops folders that cannot be
 * bundles, and last compares the remaining bundle names with one another. BundleNameOf supplies
 * the name both for the scan and for ContentTree::Find, so a lookup follows the same rule that
 * named the bundle.
 */
#include "content_tree.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

// "/UI/Icons" gives "ui/icons.ab". Only the letters A to Z are lowered, independent of the locale;
// other bytes stay as they are.
std::string BundleNameOf(std::string_view folderPath) {
    while (!folderPath.empty() && folderPath.front() == '/') folderPath.remove_prefix(1);
    std::string name(folderPath);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name + ".ab";
}

// Compares bundle names, so "ui/icons" finds the folder "UI/Icons". The pointer refers into
// `folders` and is valid only while that vector is left unchanged.
const ContentFolder* ContentTree::Find(std::string_view folderPath) const {
    const std::string bundle = BundleNameOf(folderPath);
    for (const ContentFolder& f : folders)
        if (f.bundle == bundle) return &f;
    return nullptr;
}

bool ScanContent(const fs::path& root, ContentTree& tree, std::vector<std::string>& errors) {
    const std::size_t before = errors.size();
    tree.root = root;
    // The map's order is what puts tree.folders in path order at the end.
    std::map<std::string, ContentFolder> folders;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
    if (ec) {
        errors.push_back(root.string() + ": " + ec.message());
        return false;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            errors.push_back(root.string() + ": cannot read the whole folder: " + ec.message());
            return false;
        }
        const fs::path rel = it->path().lexically_relative(root);
        const std::string relText = rel.generic_string();
        const std::string name = it->path().filename().string();
        const std::string top = rel.begin()->string();
        // Only an exact name at the top is special: a folder "UI/Lua" is ordinary content.
        if (it.depth() == 0 && it->is_directory() &&
            (top == ContentTree::kScriptFolder || top == ContentTree::kBuiltinFolder)) {
            (top == ContentTree::kScriptFolder ? tree.hasScripts : tree.hasBuiltins) = true;
            // Without this the walk would go on into the folder and take its files for content.
            it.disable_recursion_pending();
            continue;
        }
        // A hidden folder is skipped with everything below it. ".depends" is let through, since it
        // is handled further down.
        if (!name.empty() && name.front() == '.' && name != ".depends") {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) continue;
        if (!it->is_regular_file()) {
            errors.push_back(relText + ": not a regular file");
            continue;
        }
        if (it.depth() == 0) {
            errors.push_back(relText + ": a file at the top of the content has no folder, so no bundle can hold it");
            continue;
        }
        const std::string folderPath = rel.parent_path().generic_string();
        // The entry is made by the first file met, so a folder holding only subfolders never
        // becomes a bundle. One holding only ".depends" does get an entry and is sorted out after
        // the walk.
        ContentFolder& folder = folders[folderPath];
        folder.path = folderPath;
        folder.bundle = BundleNameOf(folderPath);
        if (name == ".depends") {
            folder.dependsFile = it->path();
            continue;
        }
        if (name == "assetbundlemanifest") {
            errors.push_back(relText +
                             ": \"assetbundlemanifest\" is the name of the bundle manifest and cannot be content");
            continue;
        }
        folder.files.push_back({name, it->path()});
        ++tree.fileCount;
    }
    std::map<std::string, std::string> byBundle;
    for (auto& [path, folder] : folders) {
        // A directory walk has no fixed order; sorting by name gives the same list on every
        // machine.
        std::sort(folder.files.begin(), folder.files.end(),
                  [](const ContentFile& a, const ContentFile& b) { return a.name < b.name; });
        if (folder.files.empty()) {
            if (folder.dependsFile)
                errors.push_back(path + "/.depends: the folder has no files, so no bundle to depend");
            continue;
        }
        // The first folder in path order keeps the bundle name. With "UI" and "ui" both present,
        // "UI" comes first and stays, and "ui" is reported as giving the same "ui.ab".
        auto [other, fresh] = byBundle.emplace(folder.bundle, path);
        if (!fresh) {
            errors.push_back(path + ": the folders \"" + other->second + "\" and \"" + path +
                             "\" would both be the bundle " + folder.bundle);
            continue;
        }
        tree.folders.push_back(std::move(folder));
    }
    // Res/ab/a.ab is a file; a bundle "a.ab/b.ab" would need it to be a folder as well.
    for (const ContentFolder& f : tree.folders)
        for (const ContentFolder& g : tree.folders)
            if (g.bundle.size() > f.bundle.size() && g.bundle.compare(0, f.bundle.size() + 1, f.bundle + "/") == 0)
                errors.push_back(g.path + ": its bundle " + g.bundle + " would lie inside the bundle file " + f.bundle);
    // On false the tree still holds the folders that were accepted.
    return errors.size() == before;
}

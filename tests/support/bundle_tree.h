#pragma once
// A Res tree of real bundle files and its manifest bundle Res/ab/ab, for tests of the loaders.
//
//   testsupport::BundleTree tree(dir.Path() / "packaged" / "Res");
//   tree.Bundle("ui/icons.ab", {{"star.txt", "*"}}, {"common.ab"});
//   tree.WriteManifest();

#include <filesystem>
#include <string>
#include <vector>

#include "support/zip_file.h"

namespace testsupport {

class BundleTree {
public:
    explicit BundleTree(std::filesystem::path res) : res_(std::move(res)) {}

    // Writes Res/ab/<name> and lists it (with its direct dependencies) for the manifest.
    void Bundle(const std::string& name, const std::vector<ZipEntry>& entries,
                const std::vector<std::string>& dependencies = {});
    // Lists a bundle in the manifest without writing its file.
    void ListOnly(const std::string& name, const std::vector<std::string>& dependencies = {});
    void Scene(const std::string& name, const std::string& assetPath);
    void WriteManifest() const;

    std::filesystem::path File(const std::string& bundleName) const { return res_ / "ab" / bundleName; }

private:
    struct Listed {
        std::string name;
        std::vector<std::string> dependencies;
    };
    std::filesystem::path res_;
    std::vector<Listed> bundles_;
    std::vector<std::pair<std::string, std::string>> scenes_;
};

}  // namespace testsupport

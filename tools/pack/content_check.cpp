/*
 * Takes the scanned content tree and tries out each file in it, so that broken content is reported
 * at packing time. The constructor indexes entry names per bundle, and Run then goes folder by
 * folder: CheckFile reads a file by its kind, hands its references to CheckRefs, and CheckDepends
 * adds the bundles named by hand. Found references become bundle dependencies in the plan, while
 * whatever fails becomes a line in the shared error list. Checking goes on after a problem, so one
 * run reports as many as it can, and the plan may be partly filled when CheckContent returns
 * false.
 */
#include "content_check.h"

#include "engine/anim/animator_controller.h"
#include "engine/asset/animation_data.h"
#include "engine/asset/audio_clip.h"
#include "engine/asset/entry_index.h"
#include "engine/asset/material.h"
#include "engine/asset/prefab.h"
#include "engine/asset/scene_asset.h"
#include "engine/asset/sprite.h"
#include "engine/asset/texture_2d.h"
#include "engine/io/read_file.h"

#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using engine::AssetKind;

namespace {

class Checker {
public:
    // The indexes cover the whole tree before Run starts, because a file may refer to an entry of
    // a folder that comes later in the loop.
    Checker(const ContentTree& tree, ContentPlan& plan, std::vector<std::string>& errors)
        : tree_(tree), plan_(plan), errors_(errors) {
        for (const ContentFolder& f : tree_.folders) {
            engine::EntryIndex& index = indexes_[f.bundle];
            // Names go in following the order of f.files: Resolve uses the number the index gives
            // back as a position in that vector, so skipping or reordering a file here would make
            // references land on the wrong one.
            for (const ContentFile& file : f.files) index.Add(file.name);
        }
    }

    void Run() {
        std::map<std::string, std::string> sceneNames;
        for (const ContentFolder& folder : tree_.folders) {
            // The bare lookup creates an empty set, so a bundle that needs nothing still has its
            // entry in the plan.
            plan_.dependencies[folder.bundle];
            for (const ContentFile& file : folder.files) {
                CheckFile(folder, file);
                // What follows is for scenes alone. A scene's name is recorded even if CheckFile
                // has just found problems in it, so clashes show up in the same run.
                if (engine::NaturalKind(file.name) != AssetKind::SceneAsset) continue;
                const std::string scene = engine::EntryStem(file.name);
                const std::string path = folder.path + "/" + file.name;
                // Scene names must be unique over the whole content, not just within a folder.
                // emplace keeps the first holder: if "A/Main" and "B/Main" are both scenes with
                // the stem "Main", A's goes into the plan and B's becomes an error that names A's
                // path.
                auto [other, fresh] = sceneNames.emplace(scene, path);
                if (!fresh) errors_.push_back(path + ": the scene name \"" + scene + "\" is taken by " + other->second);
                else plan_.scenes.push_back({scene, path});
            }
            if (folder.dependsFile) CheckDepends(folder);
        }
    }

private:
    struct Found {
        const ContentFolder* folder = nullptr;
        const ContentFile* file = nullptr;
    };

    // A reference as the client resolves it: an entry name alone is a sibling, anything else a
    // content path "Folder/file".
    Found Resolve(const ContentFolder& from, const std::string& path, AssetKind kind) const {
        // Splitting at the last slash turns "UI/Icons/a.png" into the folder "UI/Icons" and the
        // name "a.png". Without a slash the folder stays the one the reference was found in.
        const ContentFolder* folder = &from;
        std::string name = path;
        if (const auto slash = path.rfind('/'); slash != std::string::npos) {
            folder = tree_.Find(path.substr(0, slash));
            name = path.substr(slash + 1);
        }
        if (!folder) return {};
        // at() throws on an unknown bundle, but the folder comes from tree_ and the constructor
        // has indexed every bundle there. The kind is part of the lookup, so a name alone does not
        // settle which entry is meant.
        const int i = indexes_.at(folder->bundle).Find(name, kind);
        if (i < 0) return {};
        return {folder, &folder->files[static_cast<std::size_t>(i)]};
    }

    // Passes the file's full text along with the issue, which FormatContentIssue needs for its
    // message; errors without a place inside a file are pushed to errors_ directly instead.
    void Problem(const std::string& where, const std::string& text, const engine::ContentIssue& issue) {
        errors_.push_back(engine::FormatContentIssue(where, text, issue));
    }

    void CheckRefs(const ContentFolder& folder, const std::string& where, const std::string& text,
                   const std::vector<engine::AssetRef>& refs) {
        for (const engine::AssetRef& ref : refs) {
            const Found found = Resolve(folder, ref.path, ref.kind);
            // A missing target is reported and the loop goes on, so one pass lists all the
            // dangling references of the file.
            if (!found.file) {
                Problem(where, text,
                        {ref.pointer, std::string("the ") + engine::AssetKindName(ref.kind) + " \"" + ref.path +
                                          "\" it refers to is not in the content"});
                continue;
            }
            // Comparing addresses is enough because both folders are elements of tree_.folders. A
            // bundle is thus not listed as its own dependency, and the set drops repeats.
            if (found.folder != &folder) plan_.dependencies[folder.bundle].insert(found.folder->bundle);
        }
    }

    // Decodes a picture at most once per run, as many sprites may share it. A failure is
    // remembered too, as a null pointer, so a bad picture is not read again for each sprite that
    // uses it.
    std::shared_ptr<engine::Texture2D> Texture(const ContentFile& file) {
        auto it = textures_.find(file.path.string());
        if (it != textures_.end()) return it->second;
        std::string bytes, error;
        std::shared_ptr<engine::Texture2D> t;
        if (engine::ReadWholeFile(file.path.string(), bytes))
            t = engine::Texture2D::Decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, error);
        return textures_[file.path.string()] = t;
    }

    void CheckFile(const ContentFolder& folder, const ContentFile& file) {
        const std::string where = folder.path + "/" + file.name;
        std::string bytes;
        if (!engine::ReadWholeFile(file.path.string(), bytes)) {
            errors_.push_back(where + ": cannot be read");
            return;
        }
        std::vector<engine::ContentIssue> issues;
        std::string error;
        // The file name alone decides the kind. Each reader adds its findings to `issues`, and
        // references are looked at only if the reader returned an object.
        switch (engine::NaturalKind(file.name)) {
            case AssetKind::Prefab:
                if (auto p = engine::Prefab::Read(bytes, issues))
                    CheckRefs(folder, where, bytes, p->Tree().AssetRefs());
                break;
            case AssetKind::SceneAsset:
                if (auto s = engine::SceneAsset::Read(bytes, issues))
                    CheckRefs(folder, where, bytes, s->Tree().AssetRefs());
                break;
            case AssetKind::Material:
                if (auto m = engine::Material::Read(bytes, issues)) CheckRefs(folder, where, bytes, m->AssetRefs());
                break;
            case AssetKind::AnimationData:
                if (auto a = engine::AnimationData::Read(bytes, issues))
                    CheckRefs(folder, where, bytes, a->AssetRefs());
                break;
            case AssetKind::AnimatorController:
                if (auto c = engine::AnimatorController::Read(bytes, issues))
                    CheckRefs(folder, where, bytes, c->AssetRefs());
                break;
            case AssetKind::AnimatorOverrideController:
                if (auto o = engine::AnimatorOverrideController::Read(bytes, issues))
                    CheckRefs(folder, where, bytes, o->AssetRefs());
                break;
            case AssetKind::Sprite: {
                engine::SpriteDescription d;
                // This break leaves only the switch, so the issues the reader collected are still
                // reported at the end.
                if (!engine::SpriteDescription::Read(bytes, d, issues)) break;
                CheckRefs(folder, where, bytes, {{d.texture, AssetKind::Texture2D, "/texture", nullptr}});
                // Resolved a second time because CheckRefs only reports and records, while the
                // steps below need the file itself.
                const Found texture = Resolve(folder, d.texture, AssetKind::Texture2D);
                // A null picture adds no message here: a missing texture has just been reported by
                // CheckRefs, and a file of the Texture2D kind that does not decode gets its error
                // when its own turn comes.
                std::shared_ptr<engine::Texture2D> decoded = texture.file ? Texture(*texture.file) : nullptr;
                // Make gives only an error text, so the place to point at is picked from its
                // wording: a text containing "mesh" points to "/mesh", any other to "/rect".
                // Rewording those errors would move the reported place.
                if (decoded && !engine::Sprite::Make(decoded, d, error))
                    Problem(where, bytes, {error.find("mesh") != std::string::npos ? "/mesh" : "/rect", error});
                break;
            }
            case AssetKind::Texture2D:
                if (!Texture(file)) errors_.push_back(where + ": not a picture that can be decoded");
                break;
            case AssetKind::AudioClip:
                if (!engine::AudioClip::Decode(file.name, bytes, error)) errors_.push_back(where + ": " + error);
                break;
            // A file of another kind has only to be readable.
            default: break;
        }
        for (const engine::ContentIssue& issue : issues) Problem(where, bytes, issue);
    }

    void CheckDepends(const ContentFolder& folder) {
        std::ifstream in(*folder.dependsFile);
        std::string line;
        // The number goes up for blank and comment lines as well, so it matches the line an editor
        // shows.
        for (int number = 1; std::getline(in, line); ++number) {
            // The comment is cut before trimming, so blanks in front of the '#' go too. "
            // UI/Icons  # shared" becomes "  UI/Icons  ", where the first kept character is at 2
            // and the last at 9, giving the 8 characters of "UI/Icons".
            if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
            // '\r' counts as blank, so a file with Windows line ends reads the same.
            const auto first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos) continue;
            line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
            const ContentFolder* target = tree_.Find(line);
            const std::string where = folder.path + "/.depends:" + std::to_string(number) + ": ";
            if (!target) {
                errors_.push_back(where + "no content folder \"" + line + "\" with files");
            } else if (target != &folder) {
                // A folder naming itself is accepted and has no effect.
                plan_.dependencies[folder.bundle].insert(target->bundle);
            }
        }
    }

    const ContentTree& tree_;
    ContentPlan& plan_;
    std::vector<std::string>& errors_;
    // Keyed by bundle name; each index numbers its entries as the folder's `files` does.
    std::map<std::string, engine::EntryIndex> indexes_;
    // Keyed by the file's path on disk; a null value means that reading or decoding failed.
    std::map<std::string, std::shared_ptr<engine::Texture2D>> textures_;
};

}  // namespace

bool CheckContent(const ContentTree& tree, ContentPlan& plan, std::vector<std::string>& errors) {
    // The caller's list may already hold errors, so success means that none were added, not that
    // the list is empty.
    const std::size_t before = errors.size();
    Checker(tree, plan, errors).Run();
    return errors.size() == before;
}

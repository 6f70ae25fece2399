// Content loading: every asset of 200 bundles x 50 small assets through LoadABMgr against
// reading the same entries with libzip directly; placing a 1,000-object template against
// building the same tree by hand.
#include "support/ratio_reporter.h"

#include "engine/asset/asset_bundle_manifest.h"
#include "engine/asset/asset_locator.h"
#include "engine/asset/component_registry.h"
#include "engine/asset/prefab.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/time_zone.h"
#include "engine/luabind/component_class.h"
#include "engine/paths/paths.h"
#include "resload/file_tool.h"
#include "resload/load_ab_mgr.h"

#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 200 bundles of 50 assets give 10,000 assets per pass, the count that both loading benchmarks
// report as items processed.
constexpr int kBundles = 200;
constexpr int kAssetsPerBundle = 50;
constexpr int kBranches = 9;
constexpr int kLeaves = 110;
// One root, 9 branches and 9 x 110 = 990 leaves make 1,000 objects. The assertion keeps the total
// in step with the "1,000-object" label in main, so changing a branch or leaf count alone does not
// compile.
constexpr int kObjects = 1 + kBranches + kBranches * kLeaves;
static_assert(kObjects == 1000);

// ---------------------------------------------------------------------------------------------
// 200 bundles of 50 small texts below a packaged Res tree, made once.

std::string Num(int i, int width) {
    // Pads with zeros on the left: Num(7, 3) is "007". Taking the smaller of the two lengths keeps
    // the unsigned subtraction from wrapping when the number is already wider than `width`; such a
    // number comes back unpadded.
    std::string s = std::to_string(i);
    return std::string(static_cast<std::size_t>(width) - std::min<std::size_t>(s.size(), width), '0') + s;
}

// Writes a new archive at `file`, replacing an existing one, and creates the folders above it
// first. Failures are thrown, so a broken tree stops the set-up instead of being measured.
void WriteZip(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(file.parent_path());
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("cannot write " + file.string());
    for (const auto& [name, bytes] : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only when
        // zip_close writes the archive, so `entries` must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) throw std::runtime_error("zip_file_add");
    }
    // The entries are compressed and written here, so a full disk or an unreadable source shows up
    // as a failure of this call and not of the adds above.
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
}

// The content both loading benchmarks read. The constructor writes the archives and records what a
// complete read must yield: the paths for LoadABMgr, the archive and entry names for libzip, and
// the byte total that both are checked against.
struct Tree {
    fs::path root;
    std::vector<std::string> assetPaths;                               // "Folder017/item23.txt"
    std::size_t assetBytes = 0;                                        // of all of them
    std::vector<std::pair<fs::path, std::vector<std::string>>> files;  // bundle file -> entry names

    Tree() {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/torvane-content-bench-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp");
        root = pattern;
        // Becomes the manifest. A bundle whose number is not a multiple of four depends on the
        // nearest lower multiple: bundle 6 gives 6 - 6 % 4 = 4 and so lists "folder004.ab", while
        // bundle 4 lists nothing.
        std::vector<engine::AssetBundleManifest::Bundle> listed;
        for (int b = 0; b < kBundles; ++b) {
            // The asset path uses "Folder017" and the archive is "folder017.ab". The two differ in
            // case and suffix, and have to be changed together for the path to lead to its bundle.
            const std::string folder = "Folder" + Num(b, 3);
            const std::string bundle = "folder" + Num(b, 3) + ".ab";
            std::vector<std::pair<std::string, std::string>> entries;
            std::vector<std::string> names;
            for (int a = 0; a < kAssetsPerBundle; ++a) {
                const std::string name = "item" + Num(a, 2) + ".txt";
                entries.emplace_back(
                    name, "asset " + std::to_string(a) + " of bundle " + std::to_string(b) + std::string(40, 'x'));
                // Counts the uncompressed text, the same size the benchmarks add up after reading,
                // so one lost or shortened asset makes the totals differ.
                assetBytes += entries.back().second.size();
                names.push_back(name);
                assetPaths.push_back(folder + "/" + name);
            }
            // Every fourth bundle shares a dependency, as real content does.
            listed.push_back({bundle, b % 4 == 0 || b == 0
                                          ? std::vector<std::string>{}
                                          : std::vector<std::string>{"folder" + Num(b - b % 4, 3) + ".ab"}});
            const fs::path file = root / "packaged/Res/ab" / bundle;
            WriteZip(file, entries);
            files.emplace_back(file, names);
        }
        // The manifest is itself an archive, named "ab" inside the folder "ab", with a single
        // entry. Its bytes are left out of assetBytes, and LibzipDirect recognises it by that file
        // name.
        const fs::path manifest = root / "packaged/Res/ab/ab";
        WriteZip(manifest, {{"assetbundlemanifest", engine::AssetBundleManifest(listed, {}).Write()}});
        files.emplace_back(manifest, std::vector<std::string>{"assetbundlemanifest"});
    }
    ~Tree() {
        // With an error code, a failed removal is not thrown as a filesystem error, which would
        // end the program if it left a destructor.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

// Built on the first call and shared from then on. Both benchmarks call it before their timing
// loop, so writing the archives is never part of a measurement; the folder is removed when the
// static is destroyed at exit.
Tree& Content() {
    static Tree tree;
    return tree;
}

// Both sides read every entry whole, check that they read all of it, and end with nothing of
// the archives left open: teardown is timed on both.
void LoadABMgrEveryAsset(benchmark::State& state) {
    Tree& tree = Content();
    for (auto _ : state) {
        // Each iteration starts from a new engine with its folders set and FileTool reset, so
        // nothing loaded by the previous pass is reused. This preparation is outside the timed
        // part, and the paths must be set before InitSync runs.
        state.PauseTiming();
        auto engine = std::make_unique<engine::Engine>();
        engine::Paths::SetPackagedFolder((tree.root / "packaged").string());
        engine::Paths::SetWritableDataFolder((tree.root / "data").string());
        FileTool::Reset();
        state.ResumeTiming();

        std::size_t bytes = 0;
        LoadABMgr& mgr = *LoadABMgr::Instance();
        mgr.InitSync();
        // `text` is released at the end of each step, so the benchmark itself keeps no asset alive
        // that could hold a bundle past the teardown below.
        for (const std::string& path : tree.assetPaths) {
            const auto text = mgr.LoadAssetFormABSync<engine::TextAsset>(path);
            if (text) bytes += text->Text().size();
        }
        // A weak pointer watches one bundle without owning it. It has to be taken before the owner
        // is destroyed, since `mgr` must not be used afterwards. With no bundle loaded the probe
        // counts as expired, and the byte check catches that case.
        std::weak_ptr<engine::AssetBundle> probe = mgr.loadBundles.empty() ? nullptr : mgr.loadBundles.begin()->second;
        engine::DestroyImmediate(mgr.Owner());  // the bundle layer, and every bundle with it

        state.PauseTiming();
        // Read before the engine goes, so it shows that destroying the owner alone released the
        // bundle and that the timed part included that work.
        const bool released = probe.expired();
        engine.reset();
        engine::AssetLocator::Reset();
        // A fast but incomplete pass would make the ratio meaningless, so a wrong byte total or a
        // surviving bundle ends the benchmark with an error instead of a time.
        if (bytes != tree.assetBytes || !released) {
            state.SkipWithError(bytes != tree.assetBytes ? "LoadABMgr did not read every asset whole"
                                                         : "the bundles outlived the bundle layer");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tree.assetPaths.size()));
}

// The baseline: opens each archive once, finds its entries by name, reads them whole and closes
// it. An entry that cannot be found or opened is passed over here and shows up as a wrong byte
// total after the loop.
void LibzipDirect(benchmark::State& state) {
    Tree& tree = Content();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& [file, names] : tree.files) {
            // The manifest is read too, as LoadABMgr reads it; its bytes are not an asset's.
            const bool manifest = file.filename() == "ab";
            int error = 0;
            zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &error);
            if (!z) break;
            for (const std::string& name : names) {
                // The lookup by name is kept in the baseline because LoadABMgr is also asked for
                // assets by path; walking the entries by index would leave that work out.
                const zip_int64_t i = zip_name_locate(z, name.c_str(), 0);
                zip_stat_t st;
                if (i < 0 || zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
                std::string data(st.size, '\0');
                zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
                if (!f) continue;
                const zip_int64_t got = zip_fread(f, data.data(), st.size);
                // Reading on to the end makes libzip check the entry's CRC, as LoadABMgr has it
                // checked: neither side hands out bytes it has not verified.
                char probe;
                // After a full read, one more byte is requested: 0 means a clean end of the entry,
                // and a negative value an error such as a CRC mismatch. A short read sets -1
                // directly, so both failures keep the entry out of the total.
                const zip_int64_t extra = got == static_cast<zip_int64_t>(st.size) ? zip_fread(f, &probe, 1) : -1;
                zip_fclose(f);
                if (got == static_cast<zip_int64_t>(st.size) && extra == 0 && !manifest) bytes += data.size();
                // Makes the compiler treat the buffer as used, so the reads and the allocation
                // cannot be dropped.
                benchmark::DoNotOptimize(data.data());
            }
            // Closes the archive without writing anything back, which suits one opened only for
            // reading.
            zip_discard(z);
        }
        if (bytes != tree.assetBytes) {
            state.SkipWithError("libzip did not read every asset whole");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBundles * kAssetsPerBundle);
}

// ---------------------------------------------------------------------------------------------
// A 1,000-object template: 9 branches of 110 leaves below one root, each object with a part
// holding two numbers and a reference to its parent.

class Part : public engine::Component {
public:
    // The defaults matter for the root: BuildTree leaves its slot at 0 and `up` empty, matching
    // the 0 and null that TemplateText writes for it.
    float weight = 0;
    int slot = 0;
    engine::Ref<engine::SceneObject> up;
};

// The type name and field names here are the ones TemplateText writes, so renaming one means
// changing both. `up` is registered as a content field because the template gives it as an object
// path, not as a plain value.
const engine::Registrar kRegistration([] {
    engine::ComponentClass<Part>("BenchPart")
        .Base<engine::Component>()
        .Field("weight", &Part::weight)
        .Field("slot", &Part::slot)
        .ContentField("up", &Part::up);
});

// Builds the same tree as BuildTree, as JSON: slots are the index among the siblings and every
// weight is 1.5. Any change to one has to be made in the other, or InstantiateTemplate refuses to
// run.
std::string TemplateText() {
    // `up` is a path from the root ("" is the root itself); the root's own is empty.
    auto part = [](int slot, const char* up) {
        // A null pointer and an empty string mean different things: null writes no reference, ""
        // writes {"object": ""}, the root. A leaf of the fourth branch gets {"object": "Branch3"}.
        const std::string link = up ? R"({"object": ")" + std::string(up) + R"("})" : "null";
        return R"({"type": "BenchPart", "fields": {"weight": 1.5, "slot": )" + std::to_string(slot) + R"(, "up": )" +
               link + "}}";
    };
    std::string text = R"({"name": "Root", "components": [)" + part(0, nullptr) + R"(], "children": [)";
    for (int b = 0; b < kBranches; ++b) {
        const std::string branch = "Branch" + std::to_string(b);
        text += (b ? "," : "") + std::string(R"({"name": ")") + branch + R"(", "components": [)" + part(b, "") +
                R"(], "children": [)";
        for (int l = 0; l < kLeaves; ++l)
            text += (l ? "," : "") + std::string(R"({"name": "Leaf)") + std::to_string(l) + R"(", "components": [)" +
                    part(l, branch.c_str()) + "]}";
        text += "]}";
    }
    return text + "]}";
}

// Microseconds per object of the timed part only (destroying each tree is not timed).
void PerObjectCounter(benchmark::State& state, double timedSeconds) {
    state.SetItemsProcessed(state.iterations() * kObjects);
    // `timedSeconds` is the sum over all iterations. For example 0.05 s over 100 iterations is
    // 50,000 us for 100,000 objects, or 0.5 us per object.
    state.counters["us_per_object"] = timedSeconds * 1e6 / (static_cast<double>(state.iterations()) * kObjects);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The hand-written counterpart of the template, used as the baseline and as the reference for
// SameTree. Parents are created before their children because each child is attached on creation.
engine::SceneObject* BuildTree() {
    engine::SceneObject* root = engine::SceneObject::Create("Root");
    auto* rp = root->AddComponent<Part>();
    rp->weight = 1.5f;
    for (int b = 0; b < kBranches; ++b) {
        engine::SceneObject* branch = engine::SceneObject::Create("Branch" + std::to_string(b), root);
        auto* bp = branch->AddComponent<Part>();
        bp->weight = 1.5f;
        bp->slot = b;
        bp->up = root;
        for (int l = 0; l < kLeaves; ++l) {
            engine::SceneObject* leaf = engine::SceneObject::Create("Leaf" + std::to_string(l), branch);
            auto* lp = leaf->AddComponent<Part>();
            lp->weight = 1.5f;
            lp->slot = l;
            lp->up = branch;
        }
    }
    return root;
}

// Whether the trees below a and b are the same: names, shape, the parts' numbers, and each
// `up` pointing at the object in the same place of its own tree.
bool SameTree(const engine::SceneObject* a, const engine::SceneObject* b, const engine::SceneObject* rootA,
              const engine::SceneObject* rootB, std::string& where) {
    // Gives an object's position as names below the root, such as "/Branch3/Leaf7", and "" for the
    // root itself. If the climb runs out of parents without meeting the root, the object belongs
    // to another tree and the result is "(outside)".
    auto place = [](const engine::SceneObject* o, const engine::SceneObject* root) {
        std::string path;
        for (; o && o != root; o = o->Parent()) path = "/" + o->Name() + path;
        return o ? path : std::string("(outside)");
    };
    const Part* pa = a->GetComponent<Part>();
    const Part* pb = b->GetComponent<Part>();
    // The order of the tests matters: both parts are known to exist before they are read, and both
    // links to be set before their places are compared. Weights can be compared exactly since 1.5
    // has an exact float value.
    const bool same = a->Name() == b->Name() && a->ChildCount() == b->ChildCount() && pa && pb &&
                      a->Components().size() == b->Components().size() && pa->weight == pb->weight &&
                      pa->slot == pb->slot && !pa->up == !pb->up &&
                      (!pa->up || place(pa->up.Get(), rootA) == place(pb->up.Get(), rootB));
    if (!same) {
        where = place(a, rootA);
        return false;
    }
    // The child counts were found equal above, so the index is valid in both trees. The first
    // difference, parents before children, stops the search and leaves its place in `where`.
    for (std::size_t i = 0; i < a->ChildCount(); ++i)
        if (!SameTree(a->Child(i), b->Child(i), rootA, rootB, where)) return false;
    return true;
}

void InstantiateTemplate(benchmark::State& state) {
    // Declared first, so it is destroyed last, after the prefab and the issue list.
    engine::Engine engine;
    std::vector<engine::ContentIssue> issues;
    auto prefab = engine::Prefab::Read(TemplateText(), issues);
    if (!prefab || !issues.empty() || prefab->Tree().ObjectCount() != kObjects) {
        state.SkipWithError("the template did not read");
        return;
    }
    // The placed tree must be the one the baseline builds, or the comparison means nothing.
    {
        engine::SceneObject* copy = prefab->Instantiate();
        engine::SceneObject* hand = BuildTree();
        std::string where;
        const bool same = SameTree(copy, hand, copy, hand, where);
        engine::DestroyImmediate(copy);
        engine::DestroyImmediate(hand);
        if (!same) {
            state.SkipWithError(("the placed template differs from the hand-built tree at " + where).c_str());
            return;
        }
    }
    // Sums only the Instantiate calls for the us_per_object counter; destroying the copy lies
    // outside both this sum and the benchmark's own timer.
    double timed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine::SceneObject* copy = prefab->Instantiate();
        benchmark::DoNotOptimize(copy);
        timed += Seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        engine::DestroyImmediate(copy);
        state.ResumeTiming();
    }
    PerObjectCounter(state, timed);
}

// Timed in the same way as InstantiateTemplate, with the destruction left out, so the two figures
// cover only the making of the tree.
void BuildByHand(benchmark::State& state) {
    engine::Engine engine;
    double timed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine::SceneObject* root = BuildTree();
        benchmark::DoNotOptimize(root);
        timed += Seconds(std::chrono::steady_clock::now() - start);
        state.PauseTiming();
        engine::DestroyImmediate(root);
        state.ResumeTiming();
    }
    PerObjectCounter(state, timed);
}

// MinTime makes each benchmark iterate until it has measured that many seconds; the loading pair
// gets longer because one pass reads 10,000 assets.
BENCHMARK(LoadABMgrEveryAsset)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(LibzipDirect)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(InstantiateTemplate)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BuildByHand)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // As the client starts (both sides read their archives with it).
    engine::PinLocalTimeZone();
    // BENCHMARK registers a function under its own name, so the names given here have to follow
    // any renaming of the functions above.
    return bench::RunAndCompare(argc, argv,
                                {{"bundles: every asset of 200 x 50 through LoadABMgr vs libzip directly",
                                  "LoadABMgrEveryAsset",
                                  {"LibzipDirect"},
                                  1.2},
                                 {"templates: placing a 1,000-object template vs building it by hand",
                                  "InstantiateTemplate",
                                  {"BuildByHand"},
                                  2.0}});
}

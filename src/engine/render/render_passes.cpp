/*
 * Keeps one list of named draw passes sorted by rank and runs them, lowest first, on a shared draw
 * list. Registering maintains the order, so running is a plain walk. The frame renderer runs them
 * after the cameras, which puts their triangles on top.
 */
#include "engine/render/render_passes.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "engine/log/log.h"

namespace engine {
namespace {

struct Entry {
    std::string name;
    int rank;
    RenderPass pass;
};

// Built on first call, so registering during static initialisation works.
std::vector<Entry>& Passes() {
    static std::vector<Entry> passes;
    return passes;
}

}  // namespace

// The old entry goes first, since erasing would invalidate the insertion point. Equal ranks keep
// registration order: adding 10 to ranks 0, 10, 20 gives index 2.
void RenderPasses::Register(std::string name, int rank, RenderPass pass) {
    auto& passes = Passes();
    std::erase_if(passes, [&](const Entry& e) { return e.name == name; });
    auto at = std::upper_bound(passes.begin(), passes.end(), rank, [](int r, const Entry& e) { return r < e.rank; });
    passes.insert(at, Entry{std::move(name), rank, std::move(pass)});
}

void RenderPasses::Unregister(const std::string& name) {
    std::erase_if(Passes(), [&](const Entry& e) { return e.name == name; });
}

void RenderPasses::Run(DrawList& out, const ScreenInfo& screen) {
    // A copy: a pass may register or drop passes while it runs.
    const std::vector<Entry> passes = Passes();
    for (const Entry& e : passes) {
        if (!e.pass) continue;
        // Triangles added before a throw stay in the list, and later passes still run.
        try {
            e.pass(out, screen);
        } catch (const std::exception& ex) {
            Log::Exception("Render pass '" + e.name + "' failed: " + ex.what());
        } catch (...) {
            Log::Exception("Render pass '" + e.name + "' failed");
        }
    }
}

}  // namespace engine

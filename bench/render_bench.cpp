// Sprite drawing: 10,000 sprites from 8 textures, the frame built (cameras, sorting, batching
// into the draw list) and submitted to SDL's software renderer, against a hand-written loop
// that fills the same vertices straight into one SDL_RenderGeometry call per texture. Also
// reports the draw calls the engine made per frame (goal: at most 16).
#include "support/ratio_reporter.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "engine/asset/sprite.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/player/sdl_draw.h"
#include "engine/render/camera.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/sprite_renderer.h"

namespace {

constexpr int kSprites = 10000;
constexpr int kTextures = 8;
constexpr int kSize = 16;  // pixels per side
constexpr int kWidth = 720, kHeight = 1280;

// What the engine scene holds for one sprite, kept flat so that the hand-written loop can draw the
// same picture without touching scene objects.
struct Placed {
    int texture;
    float x, y;  // world position
};

// Each row builds its own World, and the fixed seed gives both the same sprites in the same order.
struct World {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    std::unique_ptr<engine::FrameRenderer> frames;
    std::vector<std::shared_ptr<engine::Texture2D>> textures;
    std::vector<Placed> placed;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;

    World() {
        engine->RegisterScene(
            "Bench", [](engine::Scene&) {}, 0);
        engine->LoadSceneNow("Bench");
        frames = std::make_unique<engine::FrameRenderer>(*engine);
        auto* cam = engine::SceneObject::Create("Main Camera")->AddComponent<engine::Camera>();
        cam->GetTransform()->SetLocalPosition({0, 0, -10});
        // Half the visible height in world units: 1280 / (2 * 6.4) = 100.
        cam->orthographicSize = 6.4f;  // 100 pixels per unit
        for (int t = 0; t < kTextures; ++t) {
            // Runs from 40 to 40 + 7 * 25 = 215, so the cast keeps the value; a ninth or tenth
            // texture would still fit, an eleventh (290) would wrap.
            const auto shade = static_cast<std::uint8_t>(40 + t * 25);
            textures.push_back(std::make_shared<engine::Texture2D>(
                kSize, kSize, std::vector<engine::Color32>(kSize * kSize, engine::Color32{shade, 100, 200, 255})));
        }
        std::mt19937 rng(7);
        // The view reaches 3.6 units sideways and 6.4 up and down. With half a sprite at 0.08, the
        // outermost edges stay within 3.58 and 6.38, so no sprite is cut off or out of view.
        std::uniform_real_distribution<float> ux(-3.5f, 3.5f), uy(-6.3f, 6.3f);
        for (int i = 0; i < kSprites; ++i) {
            const int t = static_cast<int>(rng() % kTextures);
            const float x = ux(rng), y = uy(rng);
            auto* o = engine::SceneObject::Create("s");
            o->GetTransform()->SetLocalPosition({x, y, 0});
            auto* r = o->AddComponent<engine::SpriteRenderer>();
            r->sprite = engine::Sprite::Covering(textures[t]);
            r->sortingOrder = t;  // one order per atlas, as a game lays out its layers
            placed.push_back({t, x, y});
        }
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
    }
    // The frame renderer was built on the engine and goes before it; the SDL renderer draws into
    // the surface, so the surface is freed last.
    ~World() {
        frames.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

// Count from the latest submitted frame, read by main once the benchmarks are done; 0 means that
// the engine row never submitted anything.
int gDrawCalls = 0;

void EngineBuildAndSubmit(benchmark::State& state) {
    World world;
    // Declared after the world, so it is destroyed while the renderer still exists.
    engine::SdlDraw draw(world.renderer);
    for (auto _ : state) {
        world.frames->Build();
        gDrawCalls = draw.Submit(world.frames->ScreenList());
        // SDL queues render commands; flushing makes the software renderer draw them inside the
        // timed loop. The other row flushes too, so both pay for the pixels.
        SDL_RenderFlush(world.renderer);
    }
    state.counters["draw_calls"] = gDrawCalls;
}

void HandWrittenGeometry(benchmark::State& state) {
    World world;
    std::vector<SDL_Texture*> textures;
    for (const auto& t : world.textures) {
        SDL_Texture* tex =
            SDL_CreateTexture(world.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kSize, kSize);
        // The last argument is the length of a pixel row in bytes: 16 * 4 = 64.
        SDL_UpdateTexture(tex, nullptr, t->Pixels().data(), kSize * 4);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        textures.push_back(tex);
    }
    // Kept across frames: clearing a vector leaves its capacity, so later frames refill the
    // buffers without allocating.
    std::vector<std::vector<SDL_Vertex>> vertices(kTextures);
    std::vector<std::vector<int>> indices(kTextures);
    // The camera's projection written out: world units to pixels, y down.
    const float half = kSize / 2.f / 100.f;  // half a sprite, in world units
    // The view is 12.8 units high and 12.8 * 720 / 1280 = 7.2 wide. So x = 1 lands at (0.5 + 1 /
    // 7.2) * 720 = 460, 100 pixels right of the centre.
    const float sx = 1 / (2 * 6.4f * (static_cast<float>(kWidth) / kHeight)), sy = 1 / (2 * 6.4f);
    auto px = [&](float wx) { return (0.5f + wx * sx) * kWidth; };
    auto py = [&](float wy) { return kHeight - (0.5f + wy * sy) * kHeight; };
    for (auto _ : state) {
        SDL_SetRenderDrawColor(world.renderer, 48, 76, 120, 255);
        SDL_RenderClear(world.renderer);
        for (int t = 0; t < kTextures; ++t) {
            vertices[t].clear();
            indices[t].clear();
        }
        for (const Placed& p : world.placed) {
            auto& v = vertices[p.texture];
            auto& ix = indices[p.texture];
            // Taken before the corners are added: a texture's third sprite has base 8 and indices
            // 8, 9, 10, 8, 10, 11.
            const int base = static_cast<int>(v.size());
            const SDL_Color c{255, 255, 255, 255};
            const float x0 = px(p.x - half), x1 = px(p.x + half), y0 = py(p.y + half), y1 = py(p.y - half);
            v.push_back({{x0, y0}, c, {0, 0}});
            v.push_back({{x1, y0}, c, {1, 0}});
            v.push_back({{x1, y1}, c, {1, 1}});
            v.push_back({{x0, y1}, c, {0, 1}});
            for (int k : {0, 1, 2, 0, 2, 3}) ix.push_back(base + k);
        }
        // Ascending order matches the engine's sorting orders, so overlapping sprites of different
        // textures stack alike.
        for (int t = 0; t < kTextures; ++t)
            SDL_RenderGeometry(world.renderer, textures[t], vertices[t].data(), static_cast<int>(vertices[t].size()),
                               indices[t].data(), static_cast<int>(indices[t].size()));
        SDL_RenderFlush(world.renderer);
    }
    // Must come before the world goes, since destroying an SDL renderer also frees its textures.
    for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
}

// The goal in main finds both rows by function name; renaming one here alone leaves the goal
// unmeasured.
BENCHMARK(EngineBuildAndSubmit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(HandWrittenGeometry)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    const int status = bench::RunAndCompare(
        argc, argv,
        {{"sprites: build and submit vs hand-written SDL_RenderGeometry, 10,000 sprites of 8 textures",
          "EngineBuildAndSubmit",
          {"HandWrittenGeometry"},
          1.2}});
    // Happens when a command-line filter leaves out the engine row, for example.
    if (gDrawCalls == 0) {
        std::printf("sprites: draw calls per frame: NOT MEASURED (no frame was submitted)\n");
        return bench::kNotMeasured;
    }
    const bool met = gDrawCalls <= 16;
    std::printf("sprites: %d draw calls per frame (goal <= 16) %s\n", gDrawCalls, met ? "met" : "NOT MET");
    // A missed draw-call goal only replaces a status of 0, so an unmeasured row still exits with
    // 2.
    return status == 0 && !met ? bench::kGoalMissed : status;
}

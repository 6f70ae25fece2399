/*
 * Holds the one table that ties each target name to its entry function, and gives callers lookup
 * by name, the one-time log setup and the abort behind FUZZ_CHECK.
 */
#include "fuzz_entry.h"

#include "engine/log/log.h"
#include "entries.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

constexpr Target kTargets[] = {
    {"frames", entries::Frames, "game-server frames: length prefix, message id, body reads"},
    {"records", entries::Records, "update records: resource lists, version records, finished lists"},
    {"package_config", entries::PackageConfig, "the package configuration and its typed settings"},
    {"scripts", entries::Scripts, "script files: unscrambling and loading through the script loader"},
    {"bundle", entries::Bundle, "bundle archives and every entry in them"},
    {"prefab", entries::Prefab, "templates, read and instantiated"},
    {"scene", entries::Scene, "scene files, read and built"},
    {"material", entries::Material, "material files"},
    {"animation", entries::Animation, "animation files"},
    {"manifest", entries::Manifest, "the bundle manifest"},
    {"sprite", entries::SpriteFile, "sprite files"},
    {"picture", entries::Picture, "pictures (PNG, JPEG, BMP, TGA)"},
    {"sound", entries::Sound, "sounds (WAV, Ogg, MP3)"},
    {"struct", entries::Struct, "the struct module's formats and data"},
    {"pb", entries::Pb, "the pb module: descriptor sets and wire bytes"},
};

}  // namespace

std::span<const Target> Targets() { return kTargets; }

// Exact, case-sensitive match, so "Frames" finds nothing while "frames" does. The pointer leads
// into the static table and stays valid for the whole process; an unknown name gives null.
const Target* FindTarget(std::string_view name) {
    for (const Target& t : kTargets)
        if (t.name == name) return &t;
    return nullptr;
}

void Prepare() {
    static bool done = false;
    // Later calls leave the log alone, even if something has enabled it since.
    if (done) return;
    done = true;
    engine::Log::Reset();
    engine::Log::SetEnabled(false);
}

void CheckFailed(const char* condition, const char* file, int line) {
    // Goes to stderr because Prepare turns the log off; stderr is unbuffered, so the message is
    // out before abort, which flushes nothing itself.
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace fuzz

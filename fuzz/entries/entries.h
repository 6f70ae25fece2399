#pragma once
// The entry functions, grouped by the area each parser belongs to (fuzz_entry.h says what an
// entry is). Only fuzz_entry.cpp lists them.

#include <cstdint>
#include <span>

namespace fuzz::entries {

using Input = std::span<const std::uint8_t>;

void Frames(Input input);
void Records(Input input);
void PackageConfig(Input input);
void Scripts(Input input);
void Bundle(Input input);
void Prefab(Input input);
void Scene(Input input);
void Material(Input input);
void Animation(Input input);
void Manifest(Input input);
void SpriteFile(Input input);
void Picture(Input input);
void Sound(Input input);
void Struct(Input input);
void Pb(Input input);

}  // namespace fuzz::entries

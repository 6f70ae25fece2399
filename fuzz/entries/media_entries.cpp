// Pictures and sounds from bundles and built-in resources.
#include "entries.h"
#include "fuzz_entry.h"
#include "input.h"

#include "engine/asset/audio_clip.h"
#include "engine/asset/picture_header.h"
#include "engine/asset/texture_2d.h"

#include <string>

namespace fuzz::entries {

void Picture(Input input) {
    std::string error;
    auto texture = engine::Texture2D::Decode(input, error);
    if (!texture) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    // What decodes is what the header promised, within the limits.
    engine::PictureHeader header;
    std::string headerError;
    FUZZ_CHECK(engine::PictureHeader::Read(input, header, headerError));
    FUZZ_CHECK(texture->Width() == header.width && texture->Height() == header.height);
    FUZZ_CHECK(texture->Pixels().size() ==
               static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height));
}

// The first byte picks the name's extension, as the entry name does in a bundle.
void Sound(Input input) {
    InputParts parts(input);
    static const char* const kNames[] = {"clip.wav", "clip.ogg", "clip.mp3", "clip.WAV", "clip"};
    const char* name = kNames[parts.Byte() % 5];
    const auto bytes = parts.Rest();
    std::string error;
    auto clip = engine::AudioClip::Decode(name, std::string(AsText(bytes)), error);
    if (!clip) FUZZ_CHECK(!error.empty());
    else FUZZ_CHECK(clip->Frequency() >= 0 && clip->Channels() >= 0);
}

}  // namespace fuzz::entries

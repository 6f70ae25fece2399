#pragma once
// AudioClip: a sound file kept encoded (the audio back-end decodes it when it plays), with what
// its header says: sample rate, channels and, for WAV, the length.

#include <memory>
#include <string>
#include <string_view>

#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"

namespace engine {

class AudioClip : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::AudioClip;
    enum class Format { Wav, Ogg, Mp3 };

    // The file's bytes checked against its format (from the entry's extension); null with the
    // reason in `error` when the header does not match or is cut short.
    static std::shared_ptr<AudioClip> Decode(std::string_view entryName, std::string bytes, std::string& error);

    Format GetFormat() const { return format_; }
    const std::string& Bytes() const { return bytes_; }
    int Frequency() const { return frequency_; }  // 0 when the header does not say
    int Channels() const { return channels_; }
    long Samples() const { return samples_; }  // per channel; 0 when unknown
    float Length() const { return frequency_ > 0 ? static_cast<float>(samples_) / static_cast<float>(frequency_) : 0; }

private:
    Format format_ = Format::Wav;
    std::string bytes_;
    int frequency_ = 0;
    int channels_ = 0;
    long samples_ = 0;
};

}  // namespace engine

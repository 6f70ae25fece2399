/*
 * Checks the bytes of a sound file against the format its extension names and picks the sample
 * rate, channel count and length out of the header. Decode chooses one of three readers, which
 * fill the new clip's fields directly, and stores the bytes only after the reader accepts them. No
 * audio is decoded here; the clip keeps the file as it came.
 */
#include "engine/asset/audio_clip.h"

#include <cstdint>

namespace engine {

namespace {

// Reads a little-endian value whatever the host's byte order. The casts through unsigned char stop
// bytes from 0x80 up from being sign-extended over the others. The caller must make sure that at +
// 3 is within the string.
std::uint32_t Le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t Le16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// RIFF/WAVE: the "fmt " chunk gives rate and channels, the "data" chunk the sample count.
bool ReadWav(const std::string& b, int& rate, int& channels, long& samples, std::string& error) {
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        error = "not a WAV file";
        return false;
    }
    std::size_t at = 12;
    int blockAlign = 0;
    bool haveFormat = false;
    // Each chunk is a four-character id, a 32-bit size and the body. Chunks other than the two
    // handled below are skipped by their size.
    while (at + 8 <= b.size()) {
        const std::uint32_t size = Le32(b, at + 4);
        const std::size_t body = at + 8;
        // The loop condition guarantees body <= b.size(), so this subtraction cannot wrap; adding
        // size to body instead could overflow where size_t has 32 bits.
        if (size > b.size() - body) {
            error = "a WAV chunk runs past the end of the file";
            return false;
        }
        if (b.compare(at, 4, "fmt ") == 0) {
            // The fields read below end at body + 14, inside the 16 bytes required here.
            if (size < 16) {
                error = "the WAV format chunk is too short";
                return false;
            }
            channels = Le16(b, body + 2);
            rate = static_cast<int>(Le32(b, body + 4));
            blockAlign = Le16(b, body + 12);
            // A rate above the int range turns negative in the cast and is refused here.
            // blockAlign must not be zero because the data chunk divides by it.
            haveFormat = channels > 0 && rate > 0 && blockAlign > 0;
        } else if (b.compare(at, 4, "data") == 0) {
            if (!haveFormat) {
                error = "the WAV data comes before a valid format chunk";
                return false;
            }
            // blockAlign is the size of one sample across all channels, so this counts samples per
            // channel: 176400 bytes of 16-bit stereo, at 4 bytes each, give 44100.
            samples = static_cast<long>(size / static_cast<std::uint32_t>(blockAlign));
            return true;
        }
        at = body + size + (size & 1);  // chunks are padded to even lengths
    }
    error = haveFormat ? "the WAV file has no data chunk" : "the WAV file has no valid format chunk";
    return false;
}

// Ogg Vorbis: the first packet is the identification header with channels and rate.
bool ReadOgg(const std::string& b, int& rate, int& channels, std::string& error) {
    if (b.size() < 27 || b.compare(0, 4, "OggS") != 0) {
        error = "not an Ogg file";
        return false;
    }
    const std::size_t segments = static_cast<unsigned char>(b[26]);
    // The page header is 27 bytes, its last byte being the length of the segment table that
    // follows. With one segment the packet starts at 28.
    const std::size_t packet = 27 + segments;
    // The 16 bytes cover the type byte, "vorbis", a 4-byte version, the channel count at 11 and
    // the rate at 12 to 15. A file that does not match still passes, with rate and channels left
    // at 0.
    if (b.size() >= packet + 16 && b[packet] == 1 && b.compare(packet + 1, 6, "vorbis") == 0) {
        // Vorbis requires both to be above zero; a rate past the int range is no rate at all.
        const std::uint32_t r = Le32(b, packet + 12);
        const int c = static_cast<unsigned char>(b[packet + 11]);
        if (c == 0 || r == 0 || r > 0x7FFFFFFFu) {
            error = "the Ogg Vorbis header gives no usable sample rate or channel count";
            return false;
        }
        channels = c;
        rate = static_cast<int>(r);
    }
    return true;
}

bool ReadMp3(const std::string& b, std::string& error) {
    const bool id3 = b.size() >= 3 && b.compare(0, 3, "ID3") == 0;
    // An MPEG frame starts with 11 set bits: 0xFF and then the top three bits of the next byte, as
    // in 0xFF 0xFB. Rate and channels are not read, so they stay 0 for MP3.
    const bool frame =
        b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && (static_cast<unsigned char>(b[1]) & 0xE0) == 0xE0;
    if (!id3 && !frame) {
        error = "not an MP3 file";
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::Decode(std::string_view entryName, std::string bytes, std::string& error) {
    auto clip = std::make_shared<AudioClip>();
    const auto dot = entryName.rfind('.');
    const std::string ext = dot == std::string_view::npos ? "" : Lower(entryName.substr(dot + 1));
    bool ok = false;
    if (ext == "wav") {
        clip->format_ = Format::Wav;
        ok = ReadWav(bytes, clip->frequency_, clip->channels_, clip->samples_, error);
    } else if (ext == "ogg") {
        clip->format_ = Format::Ogg;
        ok = ReadOgg(bytes, clip->frequency_, clip->channels_, error);
    } else if (ext == "mp3") {
        clip->format_ = Format::Mp3;
        ok = ReadMp3(bytes, error);
    } else {
        error = "not a sound file (.wav, .ogg or .mp3)";
    }
    if (!ok) return nullptr;
    clip->bytes_ = std::move(bytes);
    return clip;
}

}  // namespace engine

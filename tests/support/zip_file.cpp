/*
 * Produces test inputs (archives through libzip, a PNG through SDL_image, a WAV put together byte
 * by byte) and locates an entry inside a finished archive. LayoutOf parses the raw bytes itself,
 * going from the end record to the central directory and from there to the entry's local header.
 * Failures of libzip, SDL or the parsing are thrown as std::runtime_error.
 */
#include "support/zip_file.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zip.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

void WriteZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
    std::filesystem::create_directories(file.parent_path());
    int error = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) throw std::runtime_error("zip_open failed for " + file.string());
    for (const ZipEntry& e : entries) {
        // libzip reads the buffer when the archive is closed; the entries outlive that.
        zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = src ? zip_file_add(z, e.name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // The archive takes over the source only when zip_file_add succeeds, so after a
            // failure it still has to be freed here. The message is copied before zip_discard,
            // which frees the memory it lives in.
            if (src) zip_source_free(src);
            const std::string why = zip_strerror(z);
            zip_discard(z);
            throw std::runtime_error("zip_file_add failed for " + e.name + ": " + why);
        }
        if (e.store) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (e.deflate) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(z) != 0) {
        const std::string why = zip_strerror(z);
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(z);
        throw std::runtime_error("zip_close failed: " + why);
    }
}

ZipEntryLayout LayoutOf(const std::string& archive, const std::string& name) {
    // Reads a little-endian number of `width` bytes, starting from the highest one: 50 4B 01 02
    // gives 0x02014b50. The bounds check turns a cut-off archive into an exception.
    auto at = [&](std::size_t offset, int width) {
        if (offset + static_cast<std::size_t>(width) > archive.size())
            throw std::runtime_error("the archive ends inside a header");
        std::size_t v = 0;
        for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(archive[offset + i]);
        return v;
    };
    // Searched from the back because the end record is the last structure of an archive.
    const std::size_t end = archive.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) throw std::runtime_error("no end of central directory");
    const std::size_t count = at(end + 10, 2);
    std::size_t record = at(end + 16, 4);
    for (std::size_t i = 0; i < count; ++i) {
        if (at(record, 4) != 0x02014b50) throw std::runtime_error("a damaged central directory");
        const std::size_t nameLength = at(record + 28, 2);
        const std::string entryName = archive.substr(record + 46, nameLength);
        if (entryName == name) {
            const std::size_t local = at(record + 42, 4);
            ZipEntryLayout layout;
            layout.method = static_cast<int>(at(record + 10, 2));
            layout.dataSize = at(record + 20, 4);
            layout.directoryCrcOffset = record + 16;
            layout.directorySizeOffset = record + 24;
            // The data follows the local header's 30 fixed bytes, its name and its extra field.
            // Both lengths come from the local header, since its extra field may differ from the
            // one in the directory. With local = 100, a 5-byte name and no extra field, the data
            // starts at 135.
            layout.dataOffset = local + 30 + at(local + 26, 2) + at(local + 28, 2);
            return layout;
        }
        // A directory record is 46 fixed bytes plus name, extra field and comment, all of variable
        // length.
        record += 46 + nameLength + at(record + 30, 2) + at(record + 32, 2);
    }
    throw std::runtime_error("no entry " + name + " in the archive");
}

std::string PngBytes(int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) throw std::runtime_error(SDL_GetError());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + 4 * x;
            // The cast wraps at 256, so the red ramp repeats every 16 columns and the green one
            // every 16 rows.
            p[0] = static_cast<std::uint8_t>(x * 16);
            p[1] = static_cast<std::uint8_t>(y * 16);
            p[2] = 200;
            p[3] = 255;
        }
    // The memory stream cannot grow, so the encoded picture has to fit into this 1 MiB.
    std::vector<char> buffer(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (IMG_SavePNG_RW(s, rw, 0) != 0) {
        SDL_FreeSurface(s);
        SDL_RWclose(rw);
        throw std::runtime_error(IMG_GetError());
    }
    // The write position is the PNG's length; it has to be taken before the stream is closed.
    const auto size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return std::string(buffer.data(), static_cast<std::size_t>(size));
}

std::string WavBytes(int rate, int channels, int frames) {
    auto le32 = [](std::string& s, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto le16 = [](std::string& s, std::uint16_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8);
    };
    const std::uint32_t data = static_cast<std::uint32_t>(frames * channels * 2);
    std::string w = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36. For 100 stereo frames data is 400, the field says 436
    // and the file has 444 bytes.
    le32(w, 36 + data);
    w += "WAVEfmt ";
    le32(w, 16);
    le16(w, 1);
    le16(w, static_cast<std::uint16_t>(channels));
    le32(w, static_cast<std::uint32_t>(rate));
    le32(w, static_cast<std::uint32_t>(rate * channels * 2));
    le16(w, static_cast<std::uint16_t>(channels * 2));
    le16(w, 16);
    w += "data";
    le32(w, data);
    w += std::string(data, '\0');
    return w;
}

}  // namespace testsupport

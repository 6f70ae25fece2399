// Frames as the socket transport cuts them from a received byte stream, and the byte reader a
// handler reads each message body with.
#include "entries.h"
#include "fuzz_entry.h"
#include "input.h"

#include "engine/luabind/byte_reader.h"
#include "net/frame_cutter.h"

#include <atomic>
#include <stdexcept>
#include <vector>

namespace fuzz::entries {

namespace {

// Reads the body the way a script handler may, each read chosen by the body itself, and
// checks that a failed read leaves the position where it was.
void ReadBody(engine::lua::ByteReader& reader) {
    while (reader.Remaining() > 0) {
        const std::uint8_t op = reader.ReadByte();
        const std::size_t before = reader.Position();
        try {
            switch (op % 10) {
                case 0: reader.ReadBool(); break;
                case 1: reader.ReadShort(); break;
                case 2: reader.ReadUShort(); break;
                case 3: reader.ReadInt(); break;
                case 4: reader.ReadUInt(); break;
                case 5: reader.ReadLong(); break;
                case 6: reader.ReadFloat(); break;
                case 7: reader.ReadDouble(); break;
                case 8: reader.ReadBytes(op / 10); break;
                default: FUZZ_CHECK(reader.ReadRemaining(op / 10).size() <= op / 10u); break;
            }
        } catch (const std::out_of_range&) {
            FUZZ_CHECK(reader.Position() == before);
            return;
        }
        FUZZ_CHECK(reader.Position() <= reader.Length());
    }
}

}  // namespace

void Frames(Input input) {
    InputParts parts(input);
    // Chunk sizes as the socket may hand them over: a cycle of four sizes from 1 to 64 bytes.
    std::size_t sizes[4];
    for (std::size_t& s : sizes) s = 1 + parts.Byte() % 64;
    const auto stream = parts.Rest();

    std::atomic<bool> closed{false};
    std::size_t delivered = 0;
    bool refused = false;
    FrameCutter cutter(
        closed, 1 << 20,
        [&](FrameCutter::Frame& seen) {
            FUZZ_CHECK(!refused);
            std::vector<std::uint8_t> frame = seen.Take();
            FUZZ_CHECK(frame.size() >= static_cast<std::size_t>(FrameCutter::MinFrameLength));
            const std::uint32_t length = static_cast<std::uint32_t>(frame[0]) << 24 |
                                         static_cast<std::uint32_t>(frame[1]) << 16 |
                                         static_cast<std::uint32_t>(frame[2]) << 8 | frame[3];
            FUZZ_CHECK(length == frame.size());
            delivered += frame.size();
            engine::lua::ByteReader reader(std::move(frame));
            reader.ReadInt();  // the length prefix
            reader.ReadInt();  // the message id
            ReadBody(reader);
        },
        [&](std::int32_t) { refused = true; });
    std::size_t at = 0;
    for (int i = 0; at < stream.size(); ++i) {
        const std::size_t n = std::min(sizes[i % 4], stream.size() - at);
        cutter.processBytes(stream.data(), static_cast<int>(at), static_cast<int>(at + n));
        at += n;
    }
    FUZZ_CHECK(delivered <= stream.size());
}

}  // namespace fuzz::entries

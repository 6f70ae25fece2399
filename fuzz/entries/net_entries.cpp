// Frames as the socket transport cuts them from a received byte stream, and the byte reader a
// handler reads each message body with.
#include "entries.h"
#include "fuzz_entry.h"
#include "input.h"

#include "engine/luabind/byte_reader.h"
#include "net/frame_cutter.h"
#include "net/read_space.h"
#include "net/state_object.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <span>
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
    std::vector<std::vector<std::uint8_t>> frames;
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
            frames.push_back(frame);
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

    // The same reads into lent memory (areas barely over a read plus the kept-frame limit, so
    // that unfinished frames are carried from area to area): the same frames, each one up to
    // the limit seen where it was read, and the same refusal.
    const int keepLimit = 8 + 16 * static_cast<int>(sizes[0]);
    std::deque<std::vector<std::uint8_t>> areas;
    std::atomic<bool> lentClosed{false};
    std::size_t next = 0;
    bool lentRefused = false;
    FrameCutter lentCutter(
        lentClosed, 1 << 20,
        [&](FrameCutter::Frame& seen) {
            const auto bytes = seen.Bytes();
            const bool inArea = std::any_of(areas.begin(), areas.end(), [&](const std::vector<std::uint8_t>& a) {
                return bytes.data() >= a.data() && bytes.data() + bytes.size() <= a.data() + a.size();
            });
            FUZZ_CHECK(inArea || bytes.size() > static_cast<std::size_t>(keepLimit));
            FUZZ_CHECK(next < frames.size());
            FUZZ_CHECK(std::equal(bytes.begin(), bytes.end(), frames[next].begin(), frames[next].end()));
            ++next;
        },
        [&](std::int32_t) { lentRefused = true; });
    StateObject state;
    ReadSpace reads(state, lentCutter);
    reads.lentFrameLimit = keepLimit;
    // Every frame is compared as it comes, so nothing lent is held: now and then the reads may
    // start over at the front.
    int asks = 0;
    reads.released = [&] { return ++asks % 3 == 0; };
    reads.lend = [&](std::span<const std::uint8_t> carry) {
        std::vector<std::uint8_t>& area =
            areas.emplace_back(static_cast<std::size_t>(keepLimit) + StateObject::BufferSize + sizes[1]);
        std::copy(carry.begin(), carry.end(), area.begin());
        return std::span<std::uint8_t>(area);
    };
    at = 0;
    for (int i = 0; at < stream.size() && !lentClosed; ++i) {
        FUZZ_CHECK(reads.NextWindow());
        const std::size_t n = std::min({sizes[i % 4], state.buffer.size(), stream.size() - at});
        std::copy(stream.begin() + static_cast<std::ptrdiff_t>(at),
                  stream.begin() + static_cast<std::ptrdiff_t>(at + n), state.buffer.begin());
        FUZZ_CHECK(reads.Cut(n));
        at += n;
    }
    FUZZ_CHECK(next == frames.size());
    FUZZ_CHECK(lentRefused == refused);
}

}  // namespace fuzz::entries

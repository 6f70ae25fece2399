#pragma once
// Where a connection's reads go, and the cutting of what each read brings (frame_cutter.h).
// Without lending, every read fills the StateObject's own buffer and the cutter assembles the
// frames that span reads. With memory lent by the receiver (`lend`), the reads fill it front to
// back, each through a window of at most StateObject::BufferSize bytes, and frames are cut where
// they lie: an unfinished frame stays in place for the next read, and when the memory runs out
// it is carried to the front of the next memory lent. A frame longer than lentFrameLimit (and
// not whole in the bytes that first show its length) is assembled by the cutter, the reads
// meanwhile going to the own buffer; what follows it in the read that ends it moves on to lent
// memory, so every frame up to the limit is seen there.
//
// One thread uses it (the transport's I/O thread); `lend` is called there.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "net/frame_cutter.h"
#include "net/state_object.h"

class ReadSpace {
public:
    // New memory for the reads, `carry` (in the memory lent before) copied to its front; at least
    // carry.size() + StateObject::BufferSize bytes. May throw, leaving the old memory as it was.
    using Lend = std::function<std::span<std::uint8_t>(std::span<const std::uint8_t> carry)>;

    ReadSpace(StateObject& state, FrameCutter& cutter) : state_(state), cutter_(cutter) {}

    Lend lend;               // empty: every read goes to the own buffer
    int lentFrameLimit = 0;  // longer frames are assembled by the cutter
    // Optional: whether the receiver holds on to nothing of the memory lent last. Asked before a
    // read; when it holds, the reads start over at the front of that memory (the unfinished
    // frame moved there), so a receiver that keeps up reads into the same few warm bytes.
    std::function<bool()> released;

    // Points the StateObject's buffer at where the next read goes. False when no memory could be
    // lent (Fault() says why): nothing more may be read or cut then.
    bool NextWindow();
    // Cuts the `n` bytes the last read put in the StateObject's buffer. False as for NextWindow.
    bool Cut(std::size_t n);
    const std::string& Fault() const { return fault_; }

private:
    // Room for a read at fill_, asking for new memory when there is none.
    bool Room();
    void Rewind();

    StateObject& state_;
    FrameCutter& cutter_;
    // The memory lent last: [cut_, fill_) is read but not yet cut (the start of an unfinished
    // frame), the next read goes at fill_.
    std::span<std::uint8_t> lent_;
    int cut_ = 0;
    int fill_ = 0;
    bool readingLent_ = false;  // the last window was of lent memory
    std::string fault_;
};

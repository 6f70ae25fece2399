#include "net/received_batch.h"

#include <algorithm>
#include <iterator>

namespace {

std::int32_t Big32(const std::uint8_t* p) {
    return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                     (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

}  // namespace

void ReceivedBatch::Add(FrameCutter::Frame& frame) {
    const std::span<const std::uint8_t> bytes = frame.Bytes();
    const std::uint8_t* payload = bytes.data() + FrameCutter::HeadLength;
    const std::size_t size = bytes.size() - FrameCutter::HeadLength;
    const std::int32_t id = Big32(payload);
    if (size > kLargePayload) {
        std::vector<std::uint8_t> own = frame.Take();
        own.erase(own.begin(), own.begin() + FrameCutter::HeadLength);
        msgs_.push_back({id, static_cast<std::uint32_t>(large_.size()), static_cast<std::uint32_t>(size), true});
        large_.push_back(std::move(own));
        return;
    }
    if (bytes_.capacity() == 0) {
        bytes_.reserve(kFirstBytes);
        msgs_.reserve(kFirstMessages);
    }
    const std::size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), payload, payload + size);
    msgs_.push_back({id, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(size), false});
}

void ReceivedBatch::Clear() {
    bytes_.clear();
    msgs_.clear();
    large_.clear();
    next = 0;
}

void ReceivedQueue::HandOver(ReceivedBatch& staged) {
    if (staged.Empty()) return;
    std::lock_guard guard(lock_);
    queued_.push_back(std::move(staged));
    if (spare_.empty()) {
        staged = ReceivedBatch();
        return;
    }
    staged = std::move(spare_.back());
    spare_.pop_back();
    spareBytes_ -= std::min(spareBytes_, staged.CapacityBytes());
}

void ReceivedQueue::RecycleLocked(std::vector<ReceivedBatch>& handled) {
    // Spares for about two hand-overs like this one: what a stream this fast fills while the
    // next ones are handled, and after a burst the rest is let go.
    std::size_t used = 0;
    for (const ReceivedBatch& batch : handled) used += batch.CapacityBytes();
    const std::size_t keep = std::clamp(2 * used, kMinSpareBytes, kMaxSpareBytes);
    for (ReceivedBatch& batch : handled) {
        batch.Clear();
        const std::size_t bytes = batch.CapacityBytes();
        if (spareBytes_ + bytes > keep) continue;
        spareBytes_ += bytes;
        spare_.push_back(std::move(batch));
    }
    // The rest stays in `handled`, to be freed outside the lock.
    std::erase_if(handled, [](const ReceivedBatch& batch) { return batch.CapacityBytes() == 0; });
    while (spareBytes_ > keep && !spare_.empty()) {
        spareBytes_ -= std::min(spareBytes_, spare_.back().CapacityBytes());
        handled.push_back(std::move(spare_.back()));
        spare_.pop_back();
    }
}

void ReceivedQueue::TakeLocked(std::vector<ReceivedBatch>& out) {
    if (out.empty()) {
        out.swap(queued_);
        return;
    }
    out.insert(out.end(), std::make_move_iterator(queued_.begin()), std::make_move_iterator(queued_.end()));
    queued_.clear();
}

void ReceivedQueue::PutBackLocked(std::vector<ReceivedBatch>& batches, std::size_t from) {
    if (from >= batches.size()) return;
    queued_.insert(queued_.begin(), std::make_move_iterator(batches.begin() + static_cast<std::ptrdiff_t>(from)),
                   std::make_move_iterator(batches.end()));
    batches.erase(batches.begin() + static_cast<std::ptrdiff_t>(from), batches.end());
}

std::size_t ReceivedQueue::PendingLocked() const {
    std::size_t n = 0;
    for (const ReceivedBatch& batch : queued_) n += batch.Pending();
    return n;
}

#include "net/received_batch.h"

#include <algorithm>
#include <cstring>
#include <iterator>

void ReceivedBatch::AddOther(FrameCutter::Frame& frame) {
    const std::span<const std::uint8_t> bytes = frame.Bytes();
    const std::uint8_t* payload = bytes.data() + FrameCutter::HeadLength;
    const std::size_t size = bytes.size() - FrameCutter::HeadLength;
    const std::int32_t id = FrameCutter::Big32(payload);
    if (size > kLargePayload) {
        std::vector<std::uint8_t> own = frame.Take();
        own.erase(own.begin(), own.begin() + FrameCutter::HeadLength);
        msgs_.push_back({id, static_cast<std::uint32_t>(large_.size()), 0, true, false});
        payloadBytes_ += own.size();
        large_.push_back(std::move(own));
        return;
    }
    if (msgs_.capacity() == 0) msgs_.reserve(kFirstMessages);
    if (area_ && area_->Holds(payload, size)) {
        msgs_.push_back(
            {id, static_cast<std::uint32_t>(payload - area_->Data()), static_cast<std::uint16_t>(size), false, true});
        payloadBytes_ += size;
        return;
    }
    if (bytes_.capacity() == 0) bytes_.reserve(kFirstBytes);
    const std::size_t at = bytes_.size();
    bytes_.insert(bytes_.end(), payload, payload + size);
    msgs_.push_back({id, static_cast<std::uint32_t>(at), static_cast<std::uint16_t>(size), false, false});
    payloadBytes_ += size;
}

void ReceivedBatch::Clear() {
    area_.reset();
    bytes_.clear();
    msgs_.clear();
    large_.clear();
    payloadBytes_ = 0;
    next = 0;
}

ReceivedBatch ReceivedQueue::SpareLocked() {
    if (spare_.empty()) return ReceivedBatch();
    ReceivedBatch batch = std::move(spare_.back());
    spare_.pop_back();
    spareBytes_ -= std::min(spareBytes_, batch.CapacityBytes());
    return batch;
}

void ReceivedQueue::KeepAreaLocked(std::shared_ptr<ReceiveArea>& area) {
    // Held by nobody else, nothing lies in it any more; a batch or the connection still
    // holding it lets go later.
    if (!area || area.use_count() != 1 || spareBytes_ + ReceiveArea::kBytes > keepBytes_) return;
    spareBytes_ += ReceiveArea::kBytes;
    spareAreas_.push_back(std::move(area));
}

void ReceivedQueue::HandOver(ReceivedBatch& staged) {
    if (staged.Empty()) return;
    std::shared_ptr<ReceiveArea> area = staged.area_;
    {
        std::lock_guard guard(lock_);
        queuedBytes_ += staged.PayloadBytes();
        queued_.push_back(std::move(staged));
        staged = SpareLocked();
    }
    staged.area_ = std::move(area);
}

std::span<std::uint8_t> ReceivedQueue::Lend(ReceivedBatch& staged, std::span<const std::uint8_t> carry) {
    // Held until the carry is copied: the main thread may meanwhile hand back the batches that
    // lie in the old area.
    std::shared_ptr<ReceiveArea> old = staged.area_;
    std::shared_ptr<ReceiveArea> area;
    {
        std::lock_guard guard(lock_);
        if (!spareAreas_.empty()) {
            area = std::move(spareAreas_.back());
            spareAreas_.pop_back();
            spareBytes_ -= std::min(spareBytes_, ReceiveArea::kBytes);
        }
    }
    if (!area) area = ReceiveArea::Make();  // mapped outside the lock
    if (!carry.empty()) std::memcpy(area->Data(), carry.data(), carry.size());
    {
        std::lock_guard guard(lock_);
        // The staged messages lie in the old area: they go on as a batch of their own.
        if (!staged.Empty()) {
            queuedBytes_ += staged.PayloadBytes();
            queued_.push_back(std::move(staged));
            staged = SpareLocked();
        }
        staged.area_.reset();
        KeepAreaLocked(old);
    }
    staged.area_ = area;
    return {area->Data(), ReceiveArea::kBytes};
}

void ReceivedQueue::RecycleLocked(std::vector<ReceivedBatch>& handled) {
    // Spares for about two hand-overs like this one: what a stream this fast fills while the
    // next ones are handled, and after a burst the rest is let go. An area counts once for the
    // run of batches that lie in it.
    std::size_t used = 0;
    const ReceiveArea* previous = nullptr;
    for (const ReceivedBatch& batch : handled) {
        used += batch.CapacityBytes();
        if (batch.area_ && batch.area_.get() != previous) used += ReceiveArea::kBytes;
        previous = batch.area_.get();
    }
    keepBytes_ = std::clamp(2 * used, kMinSpareBytes, kMaxSpareBytes);
    for (ReceivedBatch& batch : handled) {
        std::shared_ptr<ReceiveArea> area = std::move(batch.area_);
        batch.Clear();
        KeepAreaLocked(area);
        // An area not kept whose last holder this is goes with the batch, to be freed outside
        // the lock.
        if (area && area.use_count() == 1) {
            batch.area_ = std::move(area);
            continue;
        }
        const std::size_t bytes = batch.CapacityBytes();
        if (spareBytes_ + bytes > keepBytes_) continue;
        spareBytes_ += bytes;
        spare_.push_back(std::move(batch));
    }
    // The rest stays in `handled`, to be freed outside the lock.
    std::erase_if(handled, [](const ReceivedBatch& batch) { return batch.CapacityBytes() == 0 && !batch.area_; });
    while (spareBytes_ > keepBytes_ && !spareAreas_.empty()) {
        spareBytes_ -= std::min(spareBytes_, ReceiveArea::kBytes);
        ReceivedBatch holder;
        holder.area_ = std::move(spareAreas_.back());
        spareAreas_.pop_back();
        handled.push_back(std::move(holder));
    }
    while (spareBytes_ > keepBytes_ && !spare_.empty()) {
        spareBytes_ -= std::min(spareBytes_, spare_.back().CapacityBytes());
        handled.push_back(std::move(spare_.back()));
        spare_.pop_back();
    }
}

void ReceivedQueue::TakeLocked(std::vector<ReceivedBatch>& out) {
    queuedBytes_ = 0;
    if (out.empty()) {
        out.swap(queued_);
        return;
    }
    out.insert(out.end(), std::make_move_iterator(queued_.begin()), std::make_move_iterator(queued_.end()));
    queued_.clear();
}

void ReceivedQueue::PutBackLocked(std::vector<ReceivedBatch>& batches, std::size_t from) {
    if (from >= batches.size()) return;
    for (std::size_t i = from; i < batches.size(); ++i) queuedBytes_ += batches[i].PayloadBytes();
    queued_.insert(queued_.begin(), std::make_move_iterator(batches.begin() + static_cast<std::ptrdiff_t>(from)),
                   std::make_move_iterator(batches.end()));
    batches.erase(batches.begin() + static_cast<std::ptrdiff_t>(from), batches.end());
}

std::size_t ReceivedQueue::PendingLocked() const {
    std::size_t n = 0;
    for (const ReceivedBatch& batch : queued_) n += batch.Pending();
    return n;
}

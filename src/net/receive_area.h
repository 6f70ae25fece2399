#pragma once
// Memory a connection's reads fill front to back, shared by the received batches whose messages
// lie in it (received_batch.h). One block of kBytes, aligned to its size and offered to the
// kernel for transparent huge pages: a fast stream then faults it in as one large page rather
// than page by page. Where huge pages are not to be had it is ordinary memory.

#include <cstddef>
#include <cstdint>
#include <memory>

class ReceiveArea {
public:
    static constexpr std::size_t kBytes = std::size_t{2} << 20;

    // Throws std::bad_alloc when the memory cannot be mapped.
    static std::shared_ptr<ReceiveArea> Make();
    ~ReceiveArea();
    ReceiveArea(const ReceiveArea&) = delete;
    ReceiveArea& operator=(const ReceiveArea&) = delete;

    std::uint8_t* Data() const { return data_; }
    static constexpr std::size_t Size() { return kBytes; }
    // Whether the `size` bytes at `p` lie inside the area.
    bool Holds(const std::uint8_t* p, std::size_t size) const {
        const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(data_);
        return offset <= kBytes && size <= kBytes - offset;
    }

private:
    explicit ReceiveArea(std::uint8_t* data) : data_(data) {}
    std::uint8_t* data_;
};

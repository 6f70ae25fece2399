#include "net/receive_area.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

std::shared_ptr<ReceiveArea> ReceiveArea::Make() {
    // Twice the size is mapped so that an aligned block lies inside; the rest is given back.
    const std::size_t mapped = 2 * kBytes;
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kBytes - 1) & ~(std::uintptr_t{kBytes} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + kBytes) munmap(reinterpret_cast<void*>(aligned + kBytes), end - (aligned + kBytes));
    auto* data = reinterpret_cast<std::uint8_t*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(data, kBytes, MADV_HUGEPAGE);  // a hint: refused or unsupported leaves small pages
#endif
    return std::shared_ptr<ReceiveArea>(new ReceiveArea(data));
}

ReceiveArea::~ReceiveArea() { munmap(data_, kBytes); }

#pragma once
// One message of a run handed to the scripts at once: where its bytes are (the caller's, read
// and copied, never kept) and its id. The network run's compiled loop reads these records as
// they lie, so the layout is fixed.

#include <cstddef>
#include <cstdint>

struct NetRunMessage {
    const std::uint8_t* data;
    std::uint32_t size;
    std::int32_t id;
};
static_assert(sizeof(NetRunMessage) == 16 && offsetof(NetRunMessage, size) == 8 && offsetof(NetRunMessage, id) == 12);

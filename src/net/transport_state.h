#pragma once
// The receive state of a Transporter. Written by the I/O completion thread while frames are cut
// and by whoever closes the connection, so it is always held in an atomic.

#include <cstdint>

enum class TransportState : std::int32_t {
    readHead = 1,  // assembling a 4-byte length prefix
    readBody = 2,  // assembling the rest of a frame
    closed = 3,    // no further input or output; final
};

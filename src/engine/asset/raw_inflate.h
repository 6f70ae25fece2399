#pragma once
// Inflating a zip entry's raw deflate stream straight into the caller's buffer, through one
// zlib stream per thread that is reset for each entry (no state or window made per entry).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Inflates `compressed` (raw deflate, no zlib or gzip wrapper) into `out`, which must come to
// exactly `size` bytes whose CRC-32 is `crc`. False, with `error` saying why, when the data is
// invalid, ends early, holds more than `size` bytes or fails the CRC; `out` then holds garbage.
bool InflateRaw(std::string_view compressed, char* out, std::size_t size, std::uint32_t crc, std::string& error);

}  // namespace engine

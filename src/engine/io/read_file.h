#pragma once
// Reading a whole file into memory: the one way the tree does it, so that an unreadable file
// is reported the same everywhere (with the path and the system's reason).

#include <string>

namespace engine {

// The file's bytes in `bytes`; false, with the reason in `why`, when it cannot be opened or
// read to the end. `bytes` is left empty on failure.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* why = nullptr);

}  // namespace engine

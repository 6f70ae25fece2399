#pragma once
// A small file system for tests of a full disk or a read-only folder: a tmpfs of a fixed size,
// mounted in a mount namespace of this test process's own, so that nothing outside the process
// ever sees it (and it goes away with the process at the latest).
//
//   if (!SmallDisk::EnterPrivateMounts(&why)) GTEST_SKIP() << why;  // while single-threaded
//   SmallDisk disk(folder, 1 << 20);                                 // folder is now 1 MiB
//   disk.SetReadOnly(true);

#include <cstddef>
#include <filesystem>
#include <string>

namespace testsupport {

class SmallDisk {
public:
    // Moves this process into mounts of its own. Must run before the process starts a second
    // thread; false with the reason when the system does not allow it (the caller skips). Once
    // it worked, later calls return true at once.
    static bool EnterPrivateMounts(std::string* why);

    // Mounts a tmpfs of `bytes` on `folder` (made when missing); ok() tells whether it worked.
    SmallDisk(std::filesystem::path folder, std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    const std::string& Error() const { return error_; }
    bool SetReadOnly(bool readOnly);

private:
    std::filesystem::path folder_;
    std::size_t bytes_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace testsupport

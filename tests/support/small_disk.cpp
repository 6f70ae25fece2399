#include "support/small_disk.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace testsupport {

namespace {

bool WriteProc(const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

std::string Options(std::size_t bytes, bool readOnly) {
    return std::string(readOnly ? "ro," : "") + "size=" + std::to_string(bytes) + ",mode=0755";
}

}  // namespace

bool SmallDisk::EnterPrivateMounts(std::string* why) {
    // Once in, every thread made since shares the private mounts: a later test may go on.
    static bool entered = false;
    if (entered) return true;
    // A namespace taken by one thread of several holds that thread only: the others would go on
    // writing to the real disk.
    std::error_code ec;
    int threads = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
        ++threads;
    if (threads != 1) {
        if (why) *why = "the process already runs " + std::to_string(threads) + " threads";
        return false;
    }
    // Root (with the capability) can take mounts of its own directly; anybody else through a
    // user namespace in which it is root.
    if (unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            if (why) *why = std::string("no mount namespace of our own: ") + std::strerror(errno);
            return false;
        }
        WriteProc("/proc/self/setgroups", "deny");
        if (!WriteProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
            if (why) *why = "cannot map the user into its own namespace";
            return false;
        }
    }
    // Nothing mounted from here on may reach the system's own mounts.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (why) *why = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return false;
    }
    entered = true;
    return true;
}

SmallDisk::SmallDisk(std::filesystem::path folder, std::size_t bytes) : folder_(std::move(folder)), bytes_(bytes) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (mount("torvane-test", folder_.c_str(), "tmpfs", 0, Options(bytes_, false).c_str()) != 0) {
        error_ = "cannot mount a tmpfs on " + folder_.string() + ": " + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
}

bool SmallDisk::SetReadOnly(bool readOnly) {
    return mount("torvane-test", folder_.c_str(), "tmpfs", MS_REMOUNT | (readOnly ? MS_RDONLY : 0),
                 Options(bytes_, readOnly).c_str()) == 0;
}

}  // namespace testsupport

/*
 * Vets the entries of a resource list before their paths and lengths are used. CheckResItems puts
 * the paths through IsSafeResPath, which relies on Refusal and, for the segments, on BadSegment,
 * and then has TotalLength add up the lengths. The first problem found ends the check, and its
 * reason goes back to the caller. Repeated paths are a separate matter: they are dropped and
 * logged instead of making the list unusable.
 */
#include "launch/res_path.h"

#include "engine/log/log.h"
#include "resload/res_config.h"

#include <unordered_set>

namespace {

// The first segment that would make the path mean something else than the file it names.
const char* BadSegment(std::string_view path) {
    // For "a//b" the second segment is empty with a slash still behind it, so it is reported as an
    // empty segment. For "a/" start becomes 2, the length of the path; substr still accepts that
    // and gives an empty view, so the path names a folder.
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (segment.empty()) return slash == std::string_view::npos ? "it names a folder" : "it holds an empty segment";
        if (segment == "..") return "it holds a \"..\" segment";
        if (segment == ".") return "it holds a \".\" segment";
        if (slash == std::string_view::npos) return nullptr;
        start = slash + 1;
    }
}

// The empty check has to come first, because front() on an empty view is undefined. The reasons
// are string literals, so the returned pointer outlives the call.
const char* Refusal(std::string_view path) {
    if (path.empty()) return "it is empty";
    if (path.front() == '/') return "it is absolute";
    if (path.find('\\') != std::string_view::npos) return "it holds a backslash";
    if (path.find('\0') != std::string_view::npos) return "it holds a NUL";
    if (const char* bad = BadSegment(path)) return bad;
    // A download goes through <path>.temp and keeps <path>.temp.info beside it.
    for (std::string_view tail : {std::string_view(".temp"), std::string_view(".temp.info")})
        if (path.size() >= tail.size() && path.substr(path.size() - tail.size()) == tail)
            return "it ends like a download's temporary file";
    if (path == ResConfig::RES_LIST_FILE) return "it is the resource list itself";
    return nullptr;
}

}  // namespace

bool IsSafeResPath(std::string_view path, std::string* why) {
    const char* reason = Refusal(path);
    if (reason && why) *why = reason;
    return reason == nullptr;
}

// total is written only on success, so a refusal leaves the caller's value as it was.
bool TotalLength(const std::vector<ResItemTemplate>& items, std::int64_t& total, std::string* why) {
    std::int64_t sum = 0;
    for (const ResItemTemplate& item : items) {
        if (item.length < 0) {
            if (why) *why = "\"" + item.path + "\" has a negative length";
            return false;
        }
        // The overflow is caught by the addition itself; testing the sum afterwards would be too
        // late, as signed overflow is undefined.
        if (__builtin_add_overflow(sum, item.length, &sum)) {
            if (why) *why = "the lengths add up to more than 64 bits can hold";
            return false;
        }
    }
    total = sum;
    return true;
}

bool CheckResItems(const std::vector<ResItemTemplate>& items, std::string* why) {
    std::string reason;
    for (const ResItemTemplate& item : items) {
        if (!IsSafeResPath(item.path, &reason)) {
            if (why) *why = "entry \"" + item.path + "\" is refused: " + reason;
            return false;
        }
    }
    // The sum itself is dropped here; only whether it can be formed matters.
    std::int64_t total = 0;
    return TotalLength(items, total, why);
}

std::vector<const ResItemTemplate*> FirstEntryOfEachPath(const std::vector<ResItemTemplate>& items,
                                                         const std::string& what) {
    std::vector<const ResItemTemplate*> unique;
    unique.reserve(items.size());
    // Views of the paths in `items`: no copy of each path just to see it once.
    std::unordered_set<std::string_view> seen;
    seen.reserve(items.size());
    for (const ResItemTemplate& item : items) {
        // insert gives false in second for a path already seen, so the list a, b, a yields
        // pointers to the first a and to b.
        if (seen.insert(item.path).second) unique.push_back(&item);
        else engine::Log::Error(what + " \"" + item.path + "\" skipped: listed twice");
    }
    return unique;
}

std::vector<ResItemTemplate> FirstOfEachPath(const std::vector<ResItemTemplate>& items, const std::string& what) {
    std::vector<ResItemTemplate> unique;
    const std::vector<const ResItemTemplate*> first = FirstEntryOfEachPath(items, what);
    unique.reserve(first.size());
    for (const ResItemTemplate* item : first) unique.push_back(*item);
    return unique;
}

/*
 * Turns a folder of resource files into a sorted record of paths, hashes, sizes and times, and
 * saves that record in the same folder. WriteResList runs BuildResList first and passes the
 * serialized result to WriteFileAtomically, so nothing is written unless the whole tree passed.
 * The functions share no state: each returns false and leaves the reason in the caller's error
 * string.
 */
#include "res_list_writer.h"

#include "launch/record_json.h"
#include "launch/res_path.h"
#include "resload/file_tool.h"
#include "resload/res_config.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The top bits of each lead byte give the number of continuation bytes, and each of those must
// start with bits 10. For C3 A9, C3 >> 5 is 6, so one more byte is needed, and A9 >> 6 is 2, so it
// passes. A sequence cut off by the end of the string fails before it is read.
bool IsUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += extra + 1;
    }
    return true;
}

std::string TimeText(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

}  // namespace

std::string ListTimeText(fs::file_time_type time) {
    const auto system = std::chrono::file_clock::to_sys(time);
    return TimeText(std::chrono::system_clock::to_time_t(system));
}

bool IsVersionText(const std::string& version) {
    if (version.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        const std::string_view part(version.data() + start, (dot == std::string::npos ? version.size() : dot) - start);
        // Parsing into 32 bits makes 2147483648 fail through ec, while "1.x" fails because parsing
        // stops short of the part's end. "1..3" and "1." each yield an empty part.
        std::int32_t value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || part.front() == '-') return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

bool BuildResList(const fs::path& resDir, const ResListInfo& info, ResListTemplate& list, std::string& error) {
    if (!IsVersionText(info.version)) {
        error = "version \"" + info.version + "\" is not dot-separated whole numbers (e.g. 1.0.3)";
        return false;
    }
    if (info.url.empty()) {
        error = "the version record address is empty";
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(resDir, ec)) {
        error = resDir.string() + " is not a folder";
        return false;
    }

    std::vector<ResItemTemplate> items;
    fs::recursive_directory_iterator it(resDir, fs::directory_options::none, ec), end;
    // A failed step also ends the iteration, so ec must be checked after the loop or a partial
    // walk would pass for a full one.
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string path = fs::relative(it->path(), resDir, ec).generic_string();
        if (ec) break;
        // Compares the relative path, so a file of this name in a subfolder is still listed.
        if (path == ResConfig::RES_LIST_FILE) continue;
        std::string why;
        if (!IsUtf8(path)) {
            error = "file name is not UTF-8: " + it->path().string();
            return false;
        }
        if (!IsSafeResPath(path, &why)) {
            error = "the client would refuse " + it->path().string() + ": " + why;
            return false;
        }
        ResItemTemplate item;
        item.path = path;
        item.name = it->path().filename().string();
        item.md5 = FileTool::FileMD5(it->path().string());
        if (item.md5.empty()) {
            error = "cannot read " + it->path().string();
            return false;
        }
        item.length = static_cast<std::int64_t>(fs::file_size(it->path(), ec));
        if (ec) break;
        item.time = ListTimeText(fs::last_write_time(it->path(), ec));
        if (ec) break;
        items.push_back(std::move(item));
    }
    if (ec) {
        error = "cannot walk " + resDir.string() + ": " + ec.message();
        return false;
    }
    // Directory iteration order is unspecified; sorting keeps the item order the same from run to
    // run.
    std::sort(items.begin(), items.end(),
              [](const ResItemTemplate& a, const ResItemTemplate& b) { return a.path < b.path; });

    // The caller's list is filled only here, so a failed build leaves it untouched.
    list.version = info.version;
    list.channel = info.channel;
    list.url = info.url;
    list.modify_time = TimeText(std::time(nullptr));
    list.res_list = std::move(items);
    return true;
}

bool WriteFileAtomically(const fs::path& file, const std::string& text, std::string& error) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    const fs::path temp = file.string() + ".temp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes buffered data, so a late write error such as a full disk shows in the
        // check below.
        out.close();
        if (!out) {
            error = "cannot write " + temp.string();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        // The message is built before the cleanup, because remove overwrites ec.
        error = "cannot move " + temp.string() + " into place: " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool WriteResList(const fs::path& resDir, const ResListInfo& info, std::string& error) {
    ResListTemplate list;
    // The tree is walked before the temporary file is created, so this run's own .temp is not
    // listed.
    if (!BuildResList(resDir, info, list, error)) return false;
    return WriteFileAtomically(resDir / ResConfig::RES_LIST_FILE, WriteRecord(list), error);
}

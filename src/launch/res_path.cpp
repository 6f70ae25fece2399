#include "launch/res_path.h"

#include "resload/res_config.h"

bool IsSafeResPath(std::string_view path, std::string* why) {
    const char* reason = nullptr;
    if (path.empty())
        reason = "it is empty";
    else if (path.front() == '/')
        reason = "it is absolute";
    else if (path.find("..") != std::string_view::npos)
        reason = "it holds \"..\"";
    else if (path.find('\\') != std::string_view::npos)
        reason = "it holds a backslash";
    else if (path.find('\0') != std::string_view::npos)
        reason = "it holds a NUL";
    else if (path.back() == '/')
        reason = "it names a folder";
    else if (path.size() >= 5 && path.substr(path.size() - 5) == ".temp")
        reason = "it ends like a download's temporary file";
    else if (path == ResConfig::RES_LIST_FILE)
        reason = "it is the resource list itself";
    if (reason && why) *why = reason;
    return reason == nullptr;
}

#pragma once
// Guards the paths taken from resource lists before anything is written or deleted with them:
// a list comes from a server, and nothing outside <writable data folder>/Res may ever be
// touched because of one.

#include <string>
#include <string_view>

// True for a plain relative '/'-path below Res. Refused, with the reason in `why`: empty, rooted,
// holding "..", a backslash or a NUL, ending with '/'; ending with ".temp" (a download goes
// through <path>.temp, which would clobber such a file); and the resource list itself (it is
// replaced only after every file arrived, never as one of them).
bool IsSafeResPath(std::string_view path, std::string* why = nullptr);

#pragma once
// Guards the paths taken from resource lists before anything is written or deleted with them:
// a list comes from a server, and nothing outside <writable data folder>/Res may ever be
// touched because of one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "launch/res_item_template.h"

// True for a plain relative '/'-path below Res. Refused, with the reason in `why`: empty, rooted,
// a backslash or a NUL, a segment that is "..", "." or empty (which also refuses a trailing '/');
// ending with ".temp" or ".temp.info" (a download goes through <path>.temp and keeps
// <path>.temp.info, which would clobber such a file);
// and the resource list itself (it is replaced only after every file arrived, never as one of
// them). A name that merely holds dots ("ui..v2.ab") is a plain file name.
bool IsSafeResPath(std::string_view path, std::string* why = nullptr);

// A list from outside, checked before anything is done with it: every path safe and the lengths
// adding up. False with the reason (naming the entry) otherwise: one unusable entry makes the
// whole list unusable, since installing it without that file would claim a version that is not
// on the disk.
bool CheckResItems(const std::vector<ResItemTemplate>& items, std::string* why = nullptr);

// The entries in list order with each path once, the first entry winning; every later repeat
// is logged as "<what> "<path>" skipped: listed twice".
std::vector<ResItemTemplate> FirstOfEachPath(const std::vector<ResItemTemplate>& items, const std::string& what);
// The same without copies: pointers into `items`, valid while it is.
std::vector<const ResItemTemplate*> FirstEntryOfEachPath(const std::vector<ResItemTemplate>& items,
                                                         const std::string& what);

// Sum of the entries' lengths. False, with the reason, when a length is negative or the sum
// does not fit 64 bits: such a list is not one a release could have made.
bool TotalLength(const std::vector<ResItemTemplate>& items, std::int64_t& total, std::string* why = nullptr);

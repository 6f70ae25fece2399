#pragma once
// The process's local time zone, read once. With TZ unset, the C library looks at the zone
// file again on every local-time conversion (a file-status call per mktime, which libzip makes
// for every entry it opens: about a fifth of a bundle load). Pinning TZ to the same file keeps
// the same zone and reads it once; a TZ the user set stays as it is.

namespace engine {

// Call at process start, before any thread starts (it changes the environment).
void PinLocalTimeZone();

}  // namespace engine

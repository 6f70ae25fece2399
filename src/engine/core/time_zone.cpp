#include "engine/core/time_zone.h"

#include <stdlib.h>
#include <time.h>

namespace engine {

void PinLocalTimeZone() {
    // ":" + path is the C library's form for "this zone file"; /etc/localtime is the file it
    // reads when TZ is unset, so conversions give the same times as before.
    if (getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
    tzset();
}

}  // namespace engine

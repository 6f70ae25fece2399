// torvane: the game client.
#include "app/app_options.h"
#include "app/client.h"
#include "engine/core/time_zone.h"

// When ParseAppOptions returns false, the client does not start and its status becomes the exit
// code.
int main(int argc, char** argv) {
    engine::PinLocalTimeZone();
    AppOptions options;
    int status = 0;
    if (!ParseAppOptions(argc, argv, options, status)) return status;
    return RunClient(options);
}

// torvane: the game client.
#include "app/app_options.h"
#include "app/client.h"

int main(int argc, char** argv) {
    AppOptions options;
    int status = 0;
    if (!ParseAppOptions(argc, argv, options, status)) return status;
    return RunClient(options);
}

#pragma once
// Opening a page in the system browser. On the desktop that is xdg-open when there is a
// display and the program is installed; otherwise the address is only logged. A handler can
// take the place of the browser: headless runs print the address, tests record it.
// Only http and https addresses are opened; anything else is refused with a logged error, so a
// page address from a server can never start a local program or open a local file.

#include <functional>
#include <string>
#include <vector>

namespace engine {

class UrlOpener {
public:
    using Handler = std::function<void(const std::string& url)>;

    // True when the address went to the browser or the handler.
    static bool OpenURL(const std::string& url);

    // Replaces the browser; an empty handler brings it back.
    static void SetHandler(Handler handler);
    // From now on every opened address is kept (and nothing is opened) until Reset.
    static void StartRecording();
    static std::vector<std::string> Recorded();
    // The browser again, nothing recorded.
    static void Reset();

    // True for an http or https address without spaces or control characters.
    static bool IsWebAddress(const std::string& url);
};

}  // namespace engine

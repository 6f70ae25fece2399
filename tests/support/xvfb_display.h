#pragma once
// An X server of its own for a test that opens windows: Xvfb started on a display number it
// picks itself (free at that moment), stopped with the object. Use() points this process (and
// the programs it starts) at it, with SDL's software renderer and silent audio, so pixels are
// the same on every machine.

#include <sys/types.h>

#include <string>

namespace testsupport {

class XvfbDisplay {
public:
    explicit XvfbDisplay(int width = 1024, int height = 1024);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Ok() const { return !name_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Name() const { return name_; }  // ":N"
    // Sets DISPLAY, SDL_RENDER_DRIVER=software and SDL_AUDIODRIVER=dummy.
    void Use() const;

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace testsupport

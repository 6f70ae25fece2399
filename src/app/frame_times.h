#pragma once
// The time from each frame's start to the next one's, as the main thread lives it: at a target
// frame rate a frame that overran (a hitch) shows as a longer interval. Kept in memory while the
// client runs (four bytes a frame) and written on exit, one interval in milliseconds a line.

#include <chrono>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

class FrameTimes {
public:
    // Records from the next frame on.
    void Attach(engine::Engine& engine);
    // False, with the reason, when the file cannot be written.
    bool Write(const std::string& file, std::string& why) const;

    const std::vector<float>& Intervals() const { return intervals_; }

private:
    std::vector<float> intervals_;  // milliseconds
    std::chrono::steady_clock::time_point last_{};
};

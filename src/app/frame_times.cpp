/*
 * Records the time between successive frame starts in memory and writes the list out on request,
 * so no file work disturbs the frames being measured.
 */
#include "app/frame_times.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/engine.h"

void FrameTimes::Attach(engine::Engine& engine) {
    intervals_.reserve(4096);
    engine.AddPhaseHook(engine::Phase::Input, [this] {
        const auto now = std::chrono::steady_clock::now();
        // The first frame only sets the starting point: frames at 0, 16 and 33 ms give two
        // intervals, 16 and 17.
        if (last_ != std::chrono::steady_clock::time_point{})
            intervals_.push_back(std::chrono::duration<float, std::milli>(now - last_).count());
        last_ = now;
    });
}

bool FrameTimes::Write(const std::string& file, std::string& why) const {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> out(std::fopen(file.c_str(), "w"));
    if (!out) {
        why = std::strerror(errno);
        return false;
    }
    for (const float ms : intervals_) std::fprintf(out.get(), "%.3f\n", static_cast<double>(ms));
    // Flushing here brings out write errors while they can still be reported; the closer drops
    // fclose's result.
    if (std::fflush(out.get()) != 0 || std::ferror(out.get())) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

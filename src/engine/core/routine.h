#pragma once
// Routines: C++20 coroutines run by the engine on a component.
//
//   engine::Routine Blink() {
//       while (true) {
//           co_await engine::Seconds{0.5f};   // game time
//           co_await engine::NextFrame{};
//           co_await engine::NextFixedStep{};
//           co_await engine::Until{[&] { return ready; }};
//       }
//   }
//   StartRoutine(Blink(), "blink");
//
// The body runs at once up to its first wait. Every wait lasts at least until the next frame
// (NextFixedStep: the next fixed step). Waiting routines resume after Update, in the order
// they were started; fixed-step waiters resume after FixedUpdate.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, FixedStep, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;                 // Seconds / RealSeconds: the clock value to reach
    std::function<bool()> predicate;  // Until
};

class Routine {
public:
    struct promise_type {
        WaitState wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    Handle Release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

namespace detail {
// Shared by the awaitables: record what the routine waits for, then suspend.
double CurrentGameTime();
double CurrentRealTime();

template <typename Derived>
struct WaitAwaitable {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) { static_cast<Derived*>(this)->Fill(h.promise().wait); }
    void await_resume() const noexcept {}
};
}  // namespace detail

struct NextFrame : detail::WaitAwaitable<NextFrame> {
    void Fill(WaitState& w) { w = {WaitKind::NextFrame, 0, {}}; }
};

struct NextFixedStep : detail::WaitAwaitable<NextFixedStep> {
    void Fill(WaitState& w) { w = {WaitKind::FixedStep, 0, {}}; }
};

// Game time (scaled); waits at least one frame.
struct Seconds : detail::WaitAwaitable<Seconds> {
    float seconds = 0;
    explicit Seconds(float s) : seconds(s) {}
    void Fill(WaitState& w) { w = {WaitKind::Seconds, detail::CurrentGameTime() + seconds, {}}; }
};

// Real time, unaffected by the time scale.
struct RealSeconds : detail::WaitAwaitable<RealSeconds> {
    float seconds = 0;
    explicit RealSeconds(float s) : seconds(s) {}
    void Fill(WaitState& w) { w = {WaitKind::RealSeconds, detail::CurrentRealTime() + seconds, {}}; }
};

// Checked once per frame after Update, from the next frame on.
struct Until : detail::WaitAwaitable<Until> {
    std::function<bool()> predicate;
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    void Fill(WaitState& w) { w = {WaitKind::Until, 0, std::move(predicate)}; }
};

}  // namespace engine

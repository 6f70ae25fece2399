#pragma once
// The engine's version text, as logs and reports show it.

namespace engine {

inline constexpr const char* kEngineVersion = "Torvane Engine 0.1";

}  // namespace engine

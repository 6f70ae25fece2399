/*
 * Fetches the engine's clocks here, so that routine.h need not include engine.h.
 */
#include "engine/core/routine.h"

#include "engine/core/engine.h"

namespace engine::detail {

double CurrentGameTime() { return Engine::Get().GameTime(); }
double CurrentRealTime() { return Engine::Get().RealTime(); }

}  // namespace engine::detail

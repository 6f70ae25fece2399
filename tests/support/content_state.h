#pragma once
// Puts back every process-wide piece of content loading — folder roots, built-in resources, the
// package configuration, resolved content paths, the asset locator and the script loader — so
// the next test starts from a fresh process's state. Header-only: only programs that link the
// resource loaders include it.

#include "engine/asset/asset_locator.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"
#include "resload/file_tool.h"
#include "resload/load_lua_mgr.h"
#include "resload/res_config.h"

namespace testsupport {

inline void ResetContentState() {
    LoadLuaMgr::ResetInstance();
    ResConfig::Reset();
    FileTool::Reset();
    engine::BuiltinResources::Reset();
    engine::Paths::Reset();
    engine::AssetLocator::Reset();
}

}  // namespace testsupport

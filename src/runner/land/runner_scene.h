#pragma once
// RunnerScene: puts the runner's land section into the active scene: the project's layers and
// tags, then the scene file with its rabbit controller and, when an art folder is given, its
// placeholder pictures (headless runs go without).

#include <string>
#include <vector>

#include "engine/core/scene_object.h"

class GamePlayControl;

struct RunnerScene {
    // The roots placed, or empty with the reasons logged.
    static std::vector<engine::SceneObject*> Load(const std::string& artFolder = {});
};

#pragma once
// The runner's land scene, rabbit controller and project settings as the content holds them
// (content/Runner, written by tools/runner_scene), built into the program so that the headless
// runner needs no content folder.

extern const char* const kRunnerLandScene;
extern const char* const kRunnerRabbitController;
extern const char* const kRunnerProjectSettings;

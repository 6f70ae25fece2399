#pragma once
// Live reload for `torvane --dev`: once the game scene is first in, a kept DevReload takes
// each release the dev server announces through the update path; the changed scripts then run
// again at once (ScriptReload, the scene stays), and the changed bundles are read anew at the
// next scene load, when what the old scene placed is gone. Idempotent.

void StartDevMode();

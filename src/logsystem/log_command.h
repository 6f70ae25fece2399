#pragma once
// LogCommand: the debug console's two logger commands, on the console's object. "net" asks the
// scripts to switch their network log (Net.SwitchLog); "print" switches LoggerManager.isDebug
// (the logger's lines to the console instead of the file) and remembers it across launches.

#include <string_view>

#include "engine/core/component.h"

namespace LogSystem {

class LogCommand : public engine::Component {
public:
    static inline const char* const kIsDebugKey = "LogSystem.LoggerManager.isDebug";

    void Start() override;
    bool HandleMessage(std::string_view method, std::string_view argument) override;

    void NetOpen();
    void PrintOpen();

    // The scripts' network-log switch, when the game's scripts run.
    static void CallNetSwitchLog();
};

}  // namespace LogSystem

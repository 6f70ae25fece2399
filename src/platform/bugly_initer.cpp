/*
 * Starts the crash-reporting client in a fixed sequence and passes later settings straight to it.
 * The report level is set before the client is given its application id, and the scene number
 * comes last.
 */
#include "platform/bugly_initer.h"

#include "engine/crash/crash_reporter.h"
#include "engine/gui/gui_style.h"
#include "resload/res_config.h"

using engine::CrashLevel;
using engine::CrashReporter;

namespace {
constexpr int Level(CrashLevel level) { return static_cast<int>(level); }
}  // namespace

void BuglyIniter::Init() {
    CrashReporter::SetReportLevel(Level(CrashLevel::Error));
    CrashReporter::Log(Level(CrashLevel::Info), "Bugly Start()");
    CrashReporter::Init(ResConfig::GetPackageConfigValue<std::string>(kAppIdSetting));
    CrashReporter::InstallHandler();
    CrashReporter::Log(Level(CrashLevel::Info), "Init the bugly sdk");
    CrashReporter::Log(Level(CrashLevel::Warning), "Init bugly sdk done");
    CrashReporter::SetSceneNumber(kSceneNumber);
}

void BuglyIniter::SetUserID(const std::string& id) { CrashReporter::SetUserId(id); }

void BuglyIniter::StyledGUI() {
    // A reference, so the three writes land in the current style itself; a copy would leave the
    // GUI unchanged.
    engine::GuiStyle& style = engine::GuiStyle::Current();
    style.color = engine::Color::Gray();
    style.labelFontSize = 20;
    style.buttonFontSize = 20;
}

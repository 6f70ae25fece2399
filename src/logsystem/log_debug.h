#pragma once
// LogDebug: the logger's front door for the system and the scripts. Until Init has run every
// line is dropped (unless isDebug sends it to the console). Init also makes the scripts' print
// write through Print.

#include <string_view>

namespace LogSystem {

class LogDebug {
public:
    static void Init();
    static void SetUserID(std::string_view userID);
    static void SetUploadUrl(std::string_view url);
    static void Print(std::string_view msg);
    static void PrintError(std::string_view msg);
    static void PrintException(std::string_view msg);
};

}  // namespace LogSystem

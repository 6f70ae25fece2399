#pragma once
// What the log header says about the device: operating system, model, processor, memory and
// graphics. The player fills in the graphics side once it has a renderer; until then (and
// headless) it reads as no device.

#include <string>

namespace LogSystem {

struct GraphicsInfo {
    std::string deviceName = "none";
    std::string vendor = "none";
    int memoryMB = 0;
    std::string version = "none";
};

struct SystemInfo {
    std::string operatingSystem;
    std::string deviceModel;
    std::string processorType;
    int processorCount = 0;
    int systemMemoryMB = 0;
    GraphicsInfo graphics;

    static SystemInfo Read();
    static void SetGraphics(GraphicsInfo info);
};

}  // namespace LogSystem

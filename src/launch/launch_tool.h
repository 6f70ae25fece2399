#pragma once
// Small helpers of the launch flow and the loading screen: the client's address (for the white
// list) and size texts.
//
// Both address look-ups block the calling thread. Their targets are deployment settings of the
// package configuration: "addressEchoPage" (an HTTP page whose body holds the caller's public
// IPv4 address) and "localAddressProbe" (a host whose route tells the local interface; no data
// is sent to it).

#include <cstdint>
#include <string>

class LaunchTool {
public:
    static inline const std::string kAddressEchoSetting = "addressEchoPage";
    static inline const std::string kLocalProbeSetting = "localAddressProbe";
    static constexpr int kLocalProbePort = 65530;

    // GetPublicIP(), or GetLocalIP() when that is empty.
    static std::string GetClientIp();
    // The first dotted IPv4 address in the echo page's body, or "".
    static std::string GetPublicIP();
    // The address of the interface that routes to the probe, or "".
    static std::string GetLocalIP();
    // Megabytes with two decimals and "MB", at least 0.01MB: 0 -> "0.01MB", 1.5 MiB -> "1.50MB".
    static std::string LengthToStrMB(std::int64_t length);
};

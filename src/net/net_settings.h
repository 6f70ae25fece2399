#pragma once
// The network deployment settings, read from the package configuration. The two keys must
// match the game server of the deployment; they are never constants of the code.
//   netOutKey          11 printable ASCII characters, the fixed first part of each body key
//   netMixKey          16 printable ASCII characters, the key of MixBytes2String / String2MixBytes
//   netFrameCap        the largest incoming frame accepted, in bytes (default 16 MiB)
//   netConnectTimeout  seconds a connect may take before it counts as failed (default 10)
//   netReceiveCap      bytes of received messages the main thread has not yet taken before the
//                      connection stops reading (default 64 MiB); the server's sends then wait
//                      in the network until the next frame takes them
// A missing key is logged as an error; a missing or invalid optional setting falls back to its
// default (an invalid one with a logged error).

#include <chrono>
#include <cstdint>
#include <string>

class NetSettings {
public:
    static inline const std::string kOutKey = "netOutKey";
    static inline const std::string kMixKey = "netMixKey";
    static inline const std::string kFrameCap = "netFrameCap";
    static inline const std::string kConnectTimeout = "netConnectTimeout";
    static inline const std::string kReceiveCap = "netReceiveCap";

    static constexpr std::size_t OutKeyLength = 11;
    static constexpr std::size_t MixKeyLength = 16;
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{10000};
    static constexpr std::size_t DefaultReceiveCap = std::size_t{64} << 20;

    // The key texts; an empty text when unset or malformed (logged).
    static std::string OutKey();
    static std::string MixKey();
    static std::int32_t FrameCap();
    static std::chrono::milliseconds ConnectTimeout();
    static std::size_t ReceiveCap();
};

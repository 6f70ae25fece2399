/*
 * Each call looks its setting up again and keeps no copy here. Two helpers check the text, one for
 * keys of fixed length and one for positive numbers, and the getters add their own range or
 * default. Bad input never throws from these checks: it ends as an empty key, a default or a
 * clamped value.
 */
#include "net/net_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/log/log.h"
#include "net/frame_cutter.h"
#include "resload/res_config.h"

namespace {

std::string Key(const std::string& name, std::size_t length) {
    std::string text = ResConfig::GetPackageConfigValue<std::string>(name);
    if (text.empty()) return {};  // already logged
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (text.size() != length || !printable) {
        // The text itself stays out of this message because a rejected key is not registered as a
        // secret.
        engine::Log::Error("package configuration \"" + name + "\" must be " + std::to_string(length) +
                           " printable ASCII characters (it has " + std::to_string(text.size()) + ")");
        return {};
    }
    engine::Log::AddSecret(text);  // never in a log line
    return text;
}

bool Number(const std::string& name, double& value) {
    std::string text;
    if (!ResConfig::TryGetPackageConfigText(name, text)) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check rejects trailing characters: "10s" parses as 10 but stops at the "s".
    // from_chars also accepts "inf" and "nan", hence isfinite. A rejected "-5" has already been
    // written to value, so callers must not use it after false.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0) {
        engine::Log::Error("package configuration \"" + name + "\": \"" + text +
                           "\" is not a positive number; the default is used");
        return false;
    }
    return true;
}

}  // namespace

std::string NetSettings::OutKey() { return Key(kOutKey, OutKeyLength); }

std::string NetSettings::MixKey() { return Key(kMixKey, MixKeyLength); }

std::int32_t NetSettings::FrameCap() {
    double value = 0;
    if (!Number(kFrameCap, value)) return FrameCutter::DefaultFrameCap;
    if (value < FrameCutter::MinFrameLength || value > 0x7FFFFFFF) {
        engine::Log::Error("package configuration \"" + kFrameCap + "\" must be 8..2147483647; the default is used");
        return FrameCutter::DefaultFrameCap;
    }
    // The range check above makes this cast fit; a fraction is cut off, so 4096.7 gives 4096.
    return static_cast<std::int32_t>(value);
}

std::chrono::milliseconds NetSettings::ConnectTimeout() {
    double seconds = 0;
    if (!Number(kConnectTimeout, seconds)) return DefaultConnectTimeout;
    // Capping at one day before multiplying keeps llround in range. A tiny 0.0001 s rounds to 0 ms
    // and is raised to 1.
    return std::chrono::milliseconds(std::max<long long>(1, std::llround(std::min(seconds, 86400.0) * 1000)));
}

std::size_t NetSettings::ReceiveCap() {
    double value = 0;
    if (!Number(kReceiveCap, value)) return DefaultReceiveCap;
    // Below one frame's head nothing could wait at all; above 2^52 a double is no longer exact.
    return static_cast<std::size_t>(std::clamp(value, double{FrameCutter::HeadLength}, 4503599627370496.0));
}

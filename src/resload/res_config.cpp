/*
 * Reads the package configuration on first need, keeps the parsed JSON, and turns single settings
 * into text or numbers. Both public getters go through FindText, which goes through Config. The
 * helpers report trouble by throwing, and the getters turn that into a logged default or a plain
 * false, so none of these exceptions reaches a caller. Reset drops the parsed JSON, and the next
 * lookup reads the resource again.
 */
#include "resload/res_config.h"

#include "engine/core/process_reset.h"
#include "engine/log/log.h"
#include "engine/paths/builtin_resources.h"
#include "engine/paths/paths.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace {

// Guards the filling and clearing of gConfig. It is not recursive, so code holding it must not
// call Config or Reset.
std::mutex gMutex;
std::optional<nlohmann::json> gConfig;

// The returned reference is used after the lock is released and is valid only until Reset, so
// don't keep it across one.
const nlohmann::json& Config() {
    std::lock_guard lock(gMutex);
    if (!gConfig) {
        auto text = engine::BuiltinResources::LoadText("Config/packageConfig");
        if (!text) throw std::runtime_error("the package configuration Config/packageConfig is missing");
        nlohmann::json parsed = nlohmann::json::parse(*text);  // throws with the position
        if (!parsed.is_object()) throw std::runtime_error("the package configuration is not a JSON object");
        // Stored only after parsing and the object check have passed. A failed load leaves gConfig
        // empty, and the next call tries again.
        gConfig = std::move(parsed);
    }
    return *gConfig;
}

// The value's text, or nullopt when the configuration has no such key. A missing or broken
// configuration throws.
std::optional<std::string> FindText(const std::string& key) {
    const nlohmann::json& config = Config();
    auto it = config.find(key);
    if (it == config.end()) return std::nullopt;
    // A string gives its bare content and other values their JSON form, so 12 and "12" both give
    // the text 12, and true gives "true".
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string ValueText(const std::string& key) {
    std::optional<std::string> text = FindText(key);
    if (!text) throw std::out_of_range("the package configuration has no key \"" + key + "\"");
    return std::move(*text);
}

template <typename T>
T ParseNumber(const std::string& key, const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed: "12" gives 12, while "12a" stops at the a and throws. A
    // leading space or plus sign, or a value out of range for T, fails too.
    if (ec != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("package configuration \"" + key + "\": \"" + text + "\" is not a valid number");
    return value;
}

}  // namespace

std::string ResConfig::RES_LUA_ROOT() { return engine::Paths::AppDataFolder() + "/Res/Lua"; }

template <typename T>
T ResConfig::GetPackageConfigValue(const std::string& key) {
    try {
        std::string text = ValueText(key);
        if constexpr (std::is_same_v<T, std::string>) {
            return text;
        } else {
            return ParseNumber<T>(key, text);
        }
    } catch (const std::exception& e) {
        engine::Log::Error(e.what());
        return T{};
    }
}

bool ResConfig::TryGetPackageConfigText(const std::string& key, std::string& text) {
    try {
        std::optional<std::string> found = FindText(key);
        if (!found) return false;
        text = std::move(*found);
        return true;
    } catch (const std::exception&) {
        // A missing or broken configuration counts as a missing setting here, and `text` keeps
        // what the caller had in it.
        return false;
    }
}

void ResConfig::Reset() {
    std::lock_guard lock(gMutex);
    gConfig.reset();
    // The switches return to their declared defaults as well, so a caller that changed them must
    // set them again after a reset.
    IS_LUA_DEBUG = false;
    IS_ENCRYPT = true;
}

// The template's body is only in this source file, so each usable T needs a line here. Another
// type would compile at the caller but fail to link.
template std::int64_t ResConfig::GetPackageConfigValue<std::int64_t>(const std::string&);
template std::int32_t ResConfig::GetPackageConfigValue<std::int32_t>(const std::string&);
template double ResConfig::GetPackageConfigValue<double>(const std::string&);
template float ResConfig::GetPackageConfigValue<float>(const std::string&);
template std::string ResConfig::GetPackageConfigValue<std::string>(const std::string&);

namespace {
const engine::ProcessReset kResConfigReset{&ResConfig::Reset};
}  // namespace

#pragma once
// CustomET::ExtensionTool: the small operations the scripts and the runner and UI components
// share. Coordinate setters, child lookups, parsing and formatting of numbers, vectors and
// colours from separated texts, rounding to a precision and the engine-log switch.
//
// The parsers never raise: a text that does not parse is logged through LogError and gives
// the empty value. Numbers use "." as the decimal point and no group separators.

#include <charconv>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_name.h"
#include "engine/core/vector.h"
#include "engine/luabind/class_registry.h"
#include "engine/ui/event_data.h"

namespace CustomET {

class ExtensionTool {
public:
    // --- position --------------------------------------------------------------------------
    static void SetLocalPosX(engine::Transform* t, float x);
    static void SetLocalPosY(engine::Transform* t, float y);
    static void SetLocalPosZ(engine::Transform* t, float z);
    static void SetPosX(engine::Transform* t, float x);
    static void SetPosY(engine::Transform* t, float y);
    static void SetPosZ(engine::Transform* t, float z);
    static void SetLocalPos(engine::Transform* t, float x, float y, float z);
    static void SetPos(engine::Transform* t, float x, float y, float z);
    static void ResetLocalTransformation(engine::Transform* t);
    static void SetLocalPosX(engine::SceneObject* o, float x) { SetLocalPosX(Tr(o), x); }
    static void SetLocalPosY(engine::SceneObject* o, float y) { SetLocalPosY(Tr(o), y); }
    static void SetLocalPosZ(engine::SceneObject* o, float z) { SetLocalPosZ(Tr(o), z); }
    static void SetPosX(engine::SceneObject* o, float x) { SetPosX(Tr(o), x); }
    static void SetPosY(engine::SceneObject* o, float y) { SetPosY(Tr(o), y); }
    static void SetPosZ(engine::SceneObject* o, float z) { SetPosZ(Tr(o), z); }
    static void SetLocalPos(engine::SceneObject* o, float x, float y, float z) { SetLocalPos(Tr(o), x, y, z); }
    static void SetPos(engine::SceneObject* o, float x, float y, float z) { SetPos(Tr(o), x, y, z); }
    static void ResetLocalTransformation(engine::SceneObject* o) { ResetLocalTransformation(Tr(o)); }

    // --- lookups ---------------------------------------------------------------------------
    // The engine's find (a name or a '/'-path) below `parent`, else the same in each child's
    // subtree in order; null when nothing matches, `parent` is null or `name` is empty.
    static engine::Transform* FindChild(engine::Transform* parent, std::string_view name);
    // FindChild; a miss is logged and answered with a new child "nullGameObject".
    static engine::Transform* FindChildByName(engine::Transform* parent, std::string_view name);
    static engine::SceneObject* FindChildByName(engine::SceneObject* parent, std::string_view name);
    // The first T on a parent of `t` (t itself excluded); null at the root.
    template <typename T>
    static T* FindComponentInParents(engine::Transform* t) {
        for (engine::Transform* p = t ? t->Parent() : nullptr; p; p = p->Parent()) {
            if (T* c = p->Owner()->GetComponent<T>()) return c;
        }
        return nullptr;
    }
    template <typename T>
    static T* GetComponentInParents(engine::SceneObject* o) {
        return FindComponentInParents<T>(Tr(o));
    }

    // --- pointer handlers ------------------------------------------------------------------
    // Each sets one slot of the object's EventTrigger (added when missing), replacing what was
    // there; an empty callback clears it. The forms with a child name first look the child up
    // by FindChildByName when the object's own name differs, and return the object set.
    using PointerCallback = std::function<void(engine::PointerEventData*)>;
    using BaseCallback = std::function<void(engine::BaseEventData*)>;
    static void SetClickEventListener(engine::SceneObject* o, PointerCallback callback);
    static void SetDownEventListener(engine::SceneObject* o, PointerCallback callback);
    static void SetUpEventListener(engine::SceneObject* o, PointerCallback callback);
    static void SetEnterEventListener(engine::SceneObject* o, PointerCallback callback);
    static void SetExitEventListener(engine::SceneObject* o, PointerCallback callback);
    // The callback gets the selection event being handled.
    static void SetSelectEventListener(engine::SceneObject* o, BaseCallback callback);
    static void SetUpdateSelectEventListener(engine::SceneObject* o, BaseCallback callback);
    static engine::SceneObject* SetClickEventListener(engine::SceneObject* o, std::string_view childName,
                                                      PointerCallback callback);
    static engine::SceneObject* SetDownEventListener(engine::SceneObject* o, std::string_view childName,
                                                     PointerCallback callback);
    static engine::SceneObject* SetUpEventListener(engine::SceneObject* o, std::string_view childName,
                                                   PointerCallback callback);
    static engine::SceneObject* SetEnterEventListener(engine::SceneObject* o, std::string_view childName,
                                                      PointerCallback callback);
    static engine::SceneObject* SetExitEventListener(engine::SceneObject* o, std::string_view childName,
                                                     PointerCallback callback);
    static engine::SceneObject* SetSelectEventListener(engine::SceneObject* o, std::string_view childName,
                                                       BaseCallback callback);
    static engine::SceneObject* SetUpdateSelectEventListener(engine::SceneObject* o, std::string_view childName,
                                                             BaseCallback callback);

    // --- parsing and formatting ------------------------------------------------------------
    static int ToInt(std::string_view str);
    static float ToFloat(std::string_view str);
    static bool ToBool(std::string_view str);
    static engine::Vector3 ToVector3(std::string_view str, char split);
    static std::optional<std::string> ToString(engine::Vector3 v3, char split);
    static engine::Color ToColor(std::string_view str, char split);
    static std::optional<std::string> ToString(engine::Color color, char split);
    // Vectors separated by v3Split, coordinates by coordinateSplit; none for an empty text.
    static std::optional<std::vector<engine::Vector3>> ToArray(std::string_view str, char v3Split,
                                                               char coordinateSplit);
    static std::optional<std::vector<engine::Vector3>> ToList(std::string_view str, char v3Split,
                                                              char coordinateSplit) {
        return ToArray(str, v3Split, coordinateSplit);
    }
    static std::string ToString(const std::vector<engine::Vector3>& list, char v3Split, char coordinateSplit);

    // Elements of T (numbers, booleans or text) separated by `split`; none for an empty text.
    template <typename T>
    static std::optional<std::vector<T>> ToArray(std::string_view str, char split);
    template <typename T>
    static std::optional<std::vector<T>> ToList(std::string_view str, char split) {
        return ToArray<T>(str, split);
    }
    template <typename T>
    static std::string ToString(const std::vector<T>& list, char split);
    template <typename T>
    static std::string ToStringWithoutSplit(const std::vector<T>& list);
    // The member of the enumeration T named `str`, exact case (T must be declared to the
    // scripts with engine::lua::Enum, which is where the names are kept).
    template <typename T>
    static T ToEnum(std::string_view str);

    template <typename T>
    static std::vector<T> AddItem(const std::vector<T>* array, T newItem) {
        std::vector<T> out = array ? *array : std::vector<T>{};
        out.push_back(std::move(newItem));
        return out;
    }
    template <typename K, typename V>
    static void AddOrReplace(std::map<K, V>& dict, const K& key, V value) {
        dict[key] = std::move(value);
    }
    template <typename K, typename V>
    static bool TryAdd(std::map<K, V>& dict, const K& key, V value) {
        if (dict.count(key)) {
            LogError("The key \"" + TextOf(key) + " already exist.");
            return false;
        }
        dict.emplace(key, std::move(value));
        return true;
    }

    // --- others ----------------------------------------------------------------------------
    static float SetPrecision(float value, float precision);
    // Rounds `value`: precision >= 1 truncates to a multiple of it (10 and over: of its tens),
    // below 1 rounds half up to as many decimals as the precision has. Throws
    // std::invalid_argument for a precision below 1 without decimals (0).
    static std::string SetPrecisionToString(float value, float precision);
    static engine::Vector3 CalculateAngleToPoint(engine::Vector3 center, float radius, float theta);
    static void LogError(std::string_view msg);
    // Engine log on, then 0 = off again, 1 = errors and exceptions, 2 = warnings and worse,
    // 3 = everything; other values keep the filter.
    static void DebugOpen(int openType);

    // The number text of the parsers and formatters ("1", "0.5", "-2.25").
    static std::string FloatText(float v);

private:
    static engine::Transform* Tr(engine::SceneObject* o) { return o ? o->GetTransform() : nullptr; }
    static bool SplitRefused(char split);
    static std::vector<std::string_view> Split(std::string_view str, char split);

    template <typename T>
    static bool ParseElement(std::string_view text, T& out);
    template <typename T>
    static std::string TextOf(const T& v);
    template <typename T>
    static std::string ElementTypeName() {
        if constexpr (std::is_same_v<T, std::string>) return "String";
        else if constexpr (std::is_same_v<T, bool>) return "Boolean";
        else if constexpr (std::is_same_v<T, int>) return "Int32";
        else if constexpr (std::is_same_v<T, float>) return "Single";
        else if constexpr (std::is_same_v<T, double>) return "Double";
        else return engine::TypeName<T>();
    }
};

// --- templates -------------------------------------------------------------------------------

template <typename T>
bool ExtensionTool::ParseElement(std::string_view text, T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        out = std::string(text);
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (text.size() == 4 || text.size() == 5) {
            std::string lower;
            for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (lower == "true" || lower == "false") {
                out = lower == "true";
                return true;
            }
        }
        return false;
    } else {
        static_assert(std::is_arithmetic_v<T>, "ToArray<T>: T is a number, a boolean or text");
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        const char* end = text.data() + text.size();
        const auto r = std::from_chars(text.data(), end, out);
        return r.ec == std::errc() && r.ptr == end && !text.empty();
    }
}

template <typename T>
std::string ExtensionTool::TextOf(const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? "True" : "False";
    } else if constexpr (std::is_floating_point_v<T>) {
        return FloatText(static_cast<float>(v));
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<std::underlying_type_t<T>>(v));
    } else {
        return std::to_string(v);
    }
}

template <typename T>
std::optional<std::vector<T>> ExtensionTool::ToArray(std::string_view str, char split) {
    if (str.empty()) return std::nullopt;
    std::vector<T> out;
    for (std::string_view part : Split(str, split)) {
        T value{};
        if (!ParseElement(part, value)) {
            LogError("The string \"" + std::string(part) + "\" connot be parsed to " + ElementTypeName<T>() + ".");
            value = T{};
        }
        out.push_back(std::move(value));
    }
    return out;
}

template <typename T>
std::string ExtensionTool::ToString(const std::vector<T>& list, char split) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += split;
        out += TextOf(list[i]);
    }
    return out;
}

template <typename T>
std::string ExtensionTool::ToStringWithoutSplit(const std::vector<T>& list) {
    std::string out;
    for (const T& v : list) out += TextOf(v);
    return out;
}

template <typename T>
T ExtensionTool::ToEnum(std::string_view str) {
    if constexpr (!std::is_enum_v<T>) {
        LogError("The \"" + engine::TypeName<T>() + "\" is not a enum type.");
        return T{};
    } else {
        auto& registry = engine::lua::ClassRegistry::Global();
        registry.EnsureBuilt();
        const engine::lua::ClassInfo* info = registry.ByType(typeid(T));
        const std::string typeName = info ? info->name : engine::TypeName<T>();
        if (info) {
            for (const auto& [name, value] : info->numbers) {
                if (name == str) return static_cast<T>(static_cast<std::underlying_type_t<T>>(value));
            }
        }
        LogError("The string \"" + std::string(str) + "\" connot be parsed to Enum \"" + typeName + "\".");
        return T{};
    }
}

}  // namespace CustomET

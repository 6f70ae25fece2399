/*
 * Helpers for transforms, child lookup, text conversion, rounding and logging. The text readers
 * build on each other: ToArray splits into vectors, ToVector3 and ToColor split into numbers, and
 * ToFloat trims and parses one number. A number that cannot be parsed is logged and becomes 0, so
 * callers get a usable value instead of an error. SetPrecision works on decimal text through
 * SetPrecisionToString and parses the result back.
 */
#include "util/extension_tool.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "engine/log/log.h"

namespace CustomET {
namespace {

// Strips spaces, tabs, line feeds and carriage returns from both ends without copying; the result
// is a view into the caller's text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The general number format with at most 7 significant digits: fixed notation for exponents
// from -5 up to 6, else scientific ("1E-05"), trailing zeros dropped.
std::string GeneralText(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(v));
    return buf;
}

}  // namespace

// --- position ----------------------------------------------------------------------------------

void ExtensionTool::SetLocalPosX(engine::Transform* t, float x) {
    // The position is read whole, changed on one axis and written back, which keeps the other two.
    // The setters below work the same way, the SetPos ones on Position() instead of
    // LocalPosition().
    engine::Vector3 p = t->LocalPosition();
    p.x = x;
    t->SetLocalPosition(p);
}
void ExtensionTool::SetLocalPosY(engine::Transform* t, float y) {
    engine::Vector3 p = t->LocalPosition();
    p.y = y;
    t->SetLocalPosition(p);
}
void ExtensionTool::SetLocalPosZ(engine::Transform* t, float z) {
    engine::Vector3 p = t->LocalPosition();
    p.z = z;
    t->SetLocalPosition(p);
}
void ExtensionTool::SetPosX(engine::Transform* t, float x) {
    engine::Vector3 p = t->Position();
    p.x = x;
    t->SetPosition(p);
}
void ExtensionTool::SetPosY(engine::Transform* t, float y) {
    engine::Vector3 p = t->Position();
    p.y = y;
    t->SetPosition(p);
}
void ExtensionTool::SetPosZ(engine::Transform* t, float z) {
    engine::Vector3 p = t->Position();
    p.z = z;
    t->SetPosition(p);
}
void ExtensionTool::SetLocalPos(engine::Transform* t, float x, float y, float z) { t->SetLocalPosition({x, y, z}); }
void ExtensionTool::SetPos(engine::Transform* t, float x, float y, float z) { t->SetPosition({x, y, z}); }
void ExtensionTool::ResetLocalTransformation(engine::Transform* t) {
    t->SetLocalPosition({0, 0, 0});
    t->SetLocalEulerAngles({0, 0, 0});
    t->SetLocalScale({1, 1, 1});
}

// --- lookups -----------------------------------------------------------------------------------

engine::Transform* ExtensionTool::FindChild(engine::Transform* parent, std::string_view name) {
    if (!parent || name.empty()) return nullptr;
    // Find on the parent is tried first, then each child's subtree in order, depth first. A hit
    // from Find here therefore wins over one that only the recursion would reach.
    if (engine::Transform* hit = parent->Find(name)) return hit;
    for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
        if (engine::Transform* hit = FindChild(parent->GetChild(i), name)) return hit;
    }
    return nullptr;
}

// A failed search is logged and answered with a newly created placeholder object, so each further
// failed search for the same name creates another one. Use FindChild to test whether a child
// exists.
engine::Transform* ExtensionTool::FindChildByName(engine::Transform* parent, std::string_view name) {
    if (engine::Transform* hit = FindChild(parent, name)) return hit;
    const std::string parentName = parent ? parent->Owner()->Name() : std::string();
    LogError("Cannot find the child named \"" + std::string(name) + "\" below parent \"" + parentName +
             "\". System built a \"nullGameObject\".");
    engine::SceneObject* placeholder =
        engine::SceneObject::Create("nullGameObject", parent ? parent->Owner() : nullptr);
    return placeholder->GetTransform();
}

engine::SceneObject* ExtensionTool::FindChildByName(engine::SceneObject* parent, std::string_view name) {
    // Owner() is called without a null check because the other overload answers a failed search
    // with a placeholder.
    return FindChildByName(Tr(parent), name)->Owner();
}

// --- parsing and formatting --------------------------------------------------------------------

std::string ExtensionTool::FloatText(float v) {
    // Zero is handled apart so that its sign survives: negative zero gives "-0".
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f gives "0.1", and it ignores the locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

int ExtensionTool::ToInt(std::string_view str) {
    int value = 0;
    // Parsing sees the trimmed text, while the message below quotes the text as it was passed in.
    if (!ParseElement(Trim(str), value)) {
        LogError("The string \"" + std::string(str) + "\" connot be parsed to int.");
        return 0;
    }
    return value;
}

float ExtensionTool::ToFloat(std::string_view str) {
    float value = 0;
    if (!ParseElement(Trim(str), value)) {
        LogError("The string \"" + std::string(str) + "\" connot be parsed to float.");
        return 0;
    }
    return value;
}

bool ExtensionTool::ToBool(std::string_view str) {
    bool value = false;
    if (!ParseElement(Trim(str), value)) {
        LogError("The string \"" + std::string(str) + "\" connot be parsed to bool.");
        return false;
    }
    return value;
}

// A dot is also the decimal point: splitting "1.5" at it would tear the number apart. Callers
// return their fallback value when this gives true.
bool ExtensionTool::SplitRefused(char split) {
    if (split != '.') return false;
    LogError("the char \".\" cannot be split.");
    return true;
}

// Empty parts are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty part. The
// parts are views into str, so they must not outlive its characters.
std::vector<std::string_view> ExtensionTool::Split(std::string_view str, char split) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = str.find(split, start);
        if (at == std::string_view::npos) {
            parts.push_back(str.substr(start));
            return parts;
        }
        parts.push_back(str.substr(start, at - start));
        start = at + 1;
    }
}

engine::Vector3 ExtensionTool::ToVector3(std::string_view str, char split) {
    if (SplitRefused(split)) return {0, 0, 0};
    const auto parts = Split(str, split);
    float c[3] = {0, 0, 0};
    // Missing coordinates stay 0 and parts past the third are ignored: "1,2" gives (1, 2, 0).
    for (std::size_t i = 0; i < 3 && i < parts.size(); ++i) c[i] = ToFloat(parts[i]);
    return {c[0], c[1], c[2]};
}

std::optional<std::string> ExtensionTool::ToString(engine::Vector3 v3, char split) {
    if (SplitRefused(split)) return std::nullopt;
    return FloatText(v3.x) + split + FloatText(v3.y) + split + FloatText(v3.z);
}

engine::Color ExtensionTool::ToColor(std::string_view str, char split) {
    if (SplitRefused(split)) return {0, 0, 0, 0};
    const auto parts = Split(str, split);
    float c[4] = {0, 0, 0, 0};
    // Channels are written as 0 to 255 and stored as 0 to 1, without clamping. Missing ones stay
    // 0, alpha included, so "255,0" gives (1, 0, 0, 0).
    for (std::size_t i = 0; i < 4 && i < parts.size(); ++i) c[i] = ToFloat(parts[i]) / 255.0f;
    return {c[0], c[1], c[2], c[3]};
}

std::optional<std::string> ExtensionTool::ToString(engine::Color color, char split) {
    if (SplitRefused(split)) return std::nullopt;
    // Channels are scaled but not rounded, so 0.5 is written as "127.5".
    return FloatText(color.r * 255) + split + FloatText(color.g * 255) + split + FloatText(color.b * 255) + split +
           FloatText(color.a * 255);
}

std::optional<std::vector<engine::Vector3>> ExtensionTool::ToArray(std::string_view str, char v3Split,
                                                                   char coordinateSplit) {
    // Empty text gives no list at all, as opposed to a list with one zero vector, which splitting
    // it would produce.
    if (str.empty()) return std::nullopt;
    std::vector<engine::Vector3> out;
    for (std::string_view part : Split(str, v3Split)) {
        try {
            out.push_back(ToVector3(part, coordinateSplit));
        } catch (const std::exception&) {
            LogError("The string \"" + std::string(part) + "\" connot be parsed to Vector3.");
            // A zero vector takes the failed part's place, so later vectors keep their index.
            out.push_back({0, 0, 0});
        }
    }
    return out;
}

std::string ExtensionTool::ToString(const std::vector<engine::Vector3>& list, char v3Split, char coordinateSplit) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += v3Split;
        // With a refused coordinate separator each vector adds an empty text, leaving only the
        // v3Split characters between them.
        out += ToString(list[i], coordinateSplit).value_or("");
    }
    return out;
}

// --- others ------------------------------------------------------------------------------------

float ExtensionTool::SetPrecision(float value, float precision) {
    return std::strtof(SetPrecisionToString(value, precision).c_str(), nullptr);
}

// Has two modes. From 1 up, the precision is a step and the value is cut to a multiple of it,
// toward zero. Below 1, only its number of decimals counts, and the value is rounded to that many,
// halves away from zero, except in the fixed notation branch, where snprintf does the rounding.
std::string ExtensionTool::SetPrecisionToString(float value, float precision) {
    if (precision >= 1) {
        long long p = static_cast<long long>(precision);
        // From 10 up, the step itself drops to a multiple of ten: 25 becomes 20, and a value of
        // 1234 then gives 1234 / 20 * 20 = 1220.
        if (p >= 10) p -= p % 10;
        const long long whole = static_cast<long long>(value);  // toward zero
        return std::to_string(whole / p * p);
    }

    // The number of decimals the precision asks for.
    const std::string ptext = GeneralText(precision);
    std::size_t d = 0;
    if (const auto e = ptext.find('E'); e != std::string::npos) {
        // The exponent's size is taken as the count: "1E-05" gives 5.
        d = static_cast<std::size_t>(std::abs(std::atoi(ptext.c_str() + e + 1)));
    } else if (const auto dot = ptext.find('.'); dot != std::string::npos) {
        // Counts the characters after the dot: "0.01" gives 4 - 1 - 1 = 2. The digits themselves
        // do not matter, so 0.25 also means two decimals.
        d = ptext.size() - dot - 1;
    } else {
        // Reached by 0, for example, whose text has neither a dot nor an exponent.
        throw std::invalid_argument("SetPrecisionToString: the precision " + ptext + " has no decimals");
    }

    std::string text = GeneralText(value);
    if (text.find('E') != std::string::npos) {
        // Too large or too small for the general format's plain form: fixed notation instead.
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(d), static_cast<double>(value));
        return buf;
    }
    const auto dot = text.find('.');
    // A whole value is only padded: 3 with two decimals gives "3.00".
    if (dot == std::string::npos) return text + "." + std::string(d, '0');

    std::string w = text.substr(0, dot);
    std::string f = text.substr(dot + 1);
    if (f.size() > d) {
        // The first dropped digit alone decides, read from the decimal text: 1.245 with two
        // decimals has '5' there and becomes 1.25.
        const bool up = f[d] >= '5';
        f.resize(d);
        if (up) {
            int i = static_cast<int>(d) - 1;
            // Adds one to the last kept digit; each 9 turns to 0 and passes the carry to the left.
            // An index of -1 afterwards means that no digit took it.
            for (; i >= 0; --i) {
                if (f[i] == '9') {
                    f[i] = '0';
                } else {
                    ++f[i];
                    break;
                }
            }
            if (i < 0) {
                // Carried out of the decimals: the whole part grows by one in magnitude.
                const bool negative = !w.empty() && w.front() == '-';
                // The sign is read from the text because "-0" parses to plain 0. So -0.996 with
                // two decimals carries out to "-1" and gives "-1.00".
                const long long magnitude = std::llabs(std::atoll(w.c_str())) + 1;
                w = (negative ? "-" : "") + std::to_string(magnitude);
            }
        }
    } else {
        // Short decimals are filled with zeros: 1.5 with three decimals gives "1.500".
        f.append(d - f.size(), '0');
    }
    return w + "." + f;
}

engine::Vector3 ExtensionTool::CalculateAngleToPoint(engine::Vector3 center, float radius, float theta) {
    // Theta is in radians, with 0 pointing along +x from the centre. The result has z 0 whatever
    // the centre's z is.
    return {center.x + std::cos(theta) * radius, center.y + std::sin(theta) * radius, 0};
}

void ExtensionTool::LogError(std::string_view msg) {
    engine::Log::Error("<color=#00ff00ff>Error: " + std::string(msg) + "</color>");
}

void ExtensionTool::DebugOpen(int openType) {
    // Logging is switched on first, so a level set after an earlier 0 takes effect. An unknown
    // type leaves it on with the filter unchanged.
    engine::Log::SetEnabled(true);
    switch (openType) {
        case 0: engine::Log::SetEnabled(false); break;
        case 1: engine::Log::SetFilter(engine::LogType::Error); break;
        case 2: engine::Log::SetFilter(engine::LogType::Warning); break;
        case 3: engine::Log::SetFilter(engine::LogType::Log); break;
        default: break;
    }
}

}  // namespace CustomET

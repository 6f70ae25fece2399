/*
 * Moves a component field between three forms: the JSON of a template file, a Stored value kept
 * with the template, and the live value in one copy. Parse goes from JSON to Stored and reports a
 * wrong shape through the FieldParser, Resolve goes from Stored to the live value with the links
 * of the copy being made, and Write goes from the live value back to JSON. Plain values are their
 * own Stored form; references are stored as numbers or links, because the objects they mean differ
 * from copy to copy. Arrays hand each item to the codec of the item type, so they nest.
 */
#pragma once
// FieldCodec<V>: how a component field of type V is read from a template file, put into a new
// copy and written back. Supported:
//   bool, integers, enums (as their number), float, double, std::string
//   Vector2 [x, y], Vector3 [x, y, z], Rect [x, y, width, height],
//     Color [r, g, b] or [r, g, b, a], AnimationCurve
//     [[time, value], [time, value, inTangent, outTangent], ...]
//   std::vector<V> of any of these, as an array
//   Ref<SceneObject> / SceneObject*     {"object": "Body/Head"} or null
//   Ref<C> / C* for a component type C  {"object": "Body", "component": "Collider", "index": 0};
//                                       "component" defaults to C's registered name
//   std::shared_ptr<A> for an asset type A   {"asset": "UI/Icons/rabbit.png"} or null
//   Json                                      any JSON object, kept as written
// Object and component references are resolved anew in every copy, so they point into the copy.

#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"
#include "engine/asset/tree_links.h"
#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/rect.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_name.h"
#include "engine/core/vector.h"

namespace engine {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The registered name of a component type, or "" (defined with the registry).
const std::string& RegisteredComponentName(const std::type_info& type);

// Enable is there for the partial specialisations below, which pick whole families of types with
// enable_if. The general template stays undefined, so a field of any other type stops the build
// instead of failing at load time.
template <typename V, typename Enable = void>
struct FieldCodec;  // no codec: the field type is not supported in templates

namespace detail {
// Plain values: stored as they are.
template <typename V>
struct PlainCodec {
    using Stored = V;
    // A plain value points at nothing in the tree, so the links are ignored and the copy gets the
    // same value.
    static V Resolve(const V& v, const InstanceLinks&) { return v; }
};

// The caller's `out` must have room for maxCount floats. Entries beyond the array's length are
// left alone, so a caller presets them to give optional numbers a default. After a failure part of
// `out` may already be overwritten: [1, "a"] sets out[0] and then returns false.
inline bool NumberArray(const Json& j, std::size_t minCount, std::size_t maxCount, float* out, FieldParser& p,
                        const char* what) {
    // The length is checked before anything is written, which keeps the loop below within the
    // caller's buffer.
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        p.Fail(std::string("expects ") + what);
        return false;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            p.Fail(std::string("expects ") + what);
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}
}  // namespace detail

template <>
struct FieldCodec<bool> : detail::PlainCodec<bool> {
    static std::string Name() { return "bool"; }
    // Only the JSON literals count; 0, 1 and "true" are refused.
    static bool Parse(const Json& j, FieldParser& p, bool& out) {
        if (!j.is_boolean()) {
            p.Fail("expects true or false");
            return false;
        }
        out = j.get<bool>();
        return true;
    }
    static OrderedJson Write(bool v, FieldWriter&) { return v; }
};

// bool is an integral type in C++ too, but it is kept out here because its own codec takes true
// and false, not numbers.
template <typename V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> : detail::PlainCodec<V> {
    static std::string Name() { return "integer"; }
    static bool Parse(const Json& j, FieldParser& p, V& out) {
        bool fits = false;
        // The order of the tests matters, since is_number_integer also holds for unsigned numbers.
        // The JSON parser makes 5 unsigned and -5 signed, so values up to the uint64 maximum are
        // compared here without passing through a signed type. For an 8-bit unsigned V, 300 fails
        // against 255.
        if (j.is_number_unsigned()) {
            fits = j.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<V>::max());
        } else if (j.is_number_integer()) {
            const auto v = j.get<std::int64_t>();
            // A signed V is checked at both ends: for 8 bits -128 fits and -129 does not. For an
            // unsigned V a negative number such as -1 is refused here rather than wrapping round
            // to a large one.
            fits = std::is_signed_v<V> ? v >= static_cast<std::int64_t>(std::numeric_limits<V>::min()) &&
                                             v <= static_cast<std::int64_t>(std::numeric_limits<V>::max())
                                       : v >= 0;
        } else {
            // Numbers written with a fraction or exponent land here, even 2.0, because the JSON
            // parser keeps them as floating point.
            p.Fail("expects a whole number");
            return false;
        }
        if (!fits) {
            p.Fail("the number is out of range");
            return false;
        }
        out = j.get<V>();
        return true;
    }
    static OrderedJson Write(V v, FieldWriter&) { return v; }
};

template <typename V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> : detail::PlainCodec<V> {
    using Underlying = std::underlying_type_t<V>;
    static std::string Name() { return "enum"; }
    // The number goes through the codec of the underlying type, so the range tested is that type's
    // and not the list of enumerators. The local `u` keeps `out` unchanged when the number is
    // refused.
    static bool Parse(const Json& j, FieldParser& p, V& out) {
        Underlying u{};
        if (!FieldCodec<Underlying>::Parse(j, p, u)) return false;
        out = static_cast<V>(u);
        return true;
    }
    static OrderedJson Write(V v, FieldWriter&) { return static_cast<Underlying>(v); }
};

template <typename V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> : detail::PlainCodec<V> {
    static std::string Name() { return "number"; }
    static bool Parse(const Json& j, FieldParser& p, V& out) {
        // Whole numbers are welcome too: 3 is read as 3.0.
        if (!j.is_number()) {
            p.Fail("expects a number");
            return false;
        }
        out = j.get<V>();
        return true;
    }
    // JSON has no NaN or infinity, and the library would print them as null, which Parse above
    // refuses. Writing 0 keeps the file loadable.
    static OrderedJson Write(V v, FieldWriter&) { return std::isfinite(v) ? OrderedJson(v) : OrderedJson(0.0); }
};

template <>
struct FieldCodec<std::string> : detail::PlainCodec<std::string> {
    static std::string Name() { return "text"; }
    static bool Parse(const Json& j, FieldParser& p, std::string& out) {
        if (!j.is_string()) {
            p.Fail("expects a text");
            return false;
        }
        out = j.get<std::string>();
        return true;
    }
    static OrderedJson Write(const std::string& v, FieldWriter&) { return v; }
};

template <>
struct FieldCodec<Vector2> : detail::PlainCodec<Vector2> {
    static std::string Name() { return "Vector2"; }
    static bool Parse(const Json& j, FieldParser& p, Vector2& out) {
        float v[2];
        if (!detail::NumberArray(j, 2, 2, v, p, "[x, y]")) return false;
        out = {v[0], v[1]};
        return true;
    }
    static OrderedJson Write(Vector2 v, FieldWriter&) { return OrderedJson::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vector3> : detail::PlainCodec<Vector3> {
    static std::string Name() { return "Vector3"; }
    static bool Parse(const Json& j, FieldParser& p, Vector3& out) {
        float v[3];
        if (!detail::NumberArray(j, 3, 3, v, p, "[x, y, z]")) return false;
        out = {v[0], v[1], v[2]};
        return true;
    }
    static OrderedJson Write(Vector3 v, FieldWriter&) { return OrderedJson::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<Rect> : detail::PlainCodec<Rect> {
    static std::string Name() { return "Rect"; }
    static bool Parse(const Json& j, FieldParser& p, Rect& out) {
        float v[4];
        if (!detail::NumberArray(j, 4, 4, v, p, "[x, y, width, height]")) return false;
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    static OrderedJson Write(const Rect& v, FieldWriter&) { return OrderedJson::array({v.x, v.y, v.width, v.height}); }
};

// Values whose shape only their component knows (a script's table fields).
template <>
struct FieldCodec<Json> : detail::PlainCodec<Json> {
    static std::string Name() { return "JSON object"; }
    static bool Parse(const Json& j, FieldParser& p, Json& out) {
        if (!j.is_object()) {
            p.Fail("expects {\"name\": value, ...}");
            return false;
        }
        out = j;
        return true;
    }
    // Json and OrderedJson are different types, so the value crosses over as text. Json holds its
    // keys sorted, so {"b": 1, "a": 2} is written with "a" first.
    static OrderedJson Write(const Json& v, FieldWriter&) { return OrderedJson::parse(v.dump()); }
};

template <>
struct FieldCodec<Color> : detail::PlainCodec<Color> {
    static std::string Name() { return "Color"; }
    static bool Parse(const Json& j, FieldParser& p, Color& out) {
        // The presets matter only for alpha, as at least three numbers are required: [0.2, 0.4,
        // 0.6] becomes an opaque colour with alpha 1.
        float v[4] = {1, 1, 1, 1};
        if (!detail::NumberArray(j, 3, 4, v, p, "[r, g, b] or [r, g, b, a]")) return false;
        out = {v[0], v[1], v[2], v[3]};
        return true;
    }
    // Alpha is written even when it is 1, so a colour read from three numbers comes back as four.
    static OrderedJson Write(Color v, FieldWriter&) { return OrderedJson::array({v.r, v.g, v.b, v.a}); }
};

template <>
struct FieldCodec<AnimationCurve> : detail::PlainCodec<AnimationCurve> {
    static std::string Name() { return "AnimationCurve"; }
    // The keys are gathered in a local list and handed over at the end, so a bad key leaves `out`
    // as it was. An empty array is accepted and gives a curve built from no keys.
    static bool Parse(const Json& j, FieldParser& p, AnimationCurve& out) {
        if (!j.is_array()) {
            p.Fail("expects an array of keys [time, value, inTangent, outTangent]");
            return false;
        }
        std::vector<Keyframe> keys;
        for (const Json& k : j) {
            // Fresh zeros for each key give the tangents their default: [0, 1] becomes time 0,
            // value 1 and both tangents 0.
            float v[4] = {0, 0, 0, 0};
            if (!detail::NumberArray(k, 2, 4, v, p, "keys [time, value] or [time, value, inTangent, outTangent]"))
                return false;
            keys.push_back({v[0], v[1], v[2], v[3]});
        }
        out = AnimationCurve(std::move(keys));
        return true;
    }
    static OrderedJson Write(const AnimationCurve& c, FieldWriter&) {
        OrderedJson keys = OrderedJson::array();
        // The inner braces make one array of four numbers, so each key is added as a single nested
        // entry and not as four loose ones.
        for (const Keyframe& k : c.Keys()) keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
        return keys;
    }
};

// Stored is a vector of the items' Stored type, not of V: an array of component references is kept
// as links and turned into pointers only when a copy is made.
template <typename V>
struct FieldCodec<std::vector<V>> {
    using Item = FieldCodec<V>;
    using Stored = std::vector<typename Item::Stored>;
    static std::string Name() { return "array of " + Item::Name(); }
    static bool Parse(const Json& j, FieldParser& p, Stored& out) {
        if (!j.is_array()) {
            p.Fail("expects an array");
            return false;
        }
        // All slots exist before the loop, so each item is parsed straight into its place. The
        // first bad item ends the work, leaving the earlier ones filled and the rest in their
        // initial or previous state.
        out.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!Item::Parse(j[i], p, out[i])) return false;
        return true;
    }
    static std::vector<V> Resolve(const Stored& s, const InstanceLinks& links) {
        std::vector<V> out;
        out.reserve(s.size());
        // No item is dropped, even one that resolves to null, so index i in the file is index i in
        // the copy.
        for (const auto& item : s) out.push_back(Item::Resolve(item, links));
        return out;
    }
    static OrderedJson Write(const std::vector<V>& v, FieldWriter& w) {
        OrderedJson out = OrderedJson::array();
        // A reference that cannot be written still takes its place as null, which the reference
        // codecs read back as an empty reference.
        for (const V& item : v) out.push_back(Item::Write(item, w));
        return out;
    }
};

namespace detail {

// null succeeds with node -1, while an unknown path fails, so the return value and not `node`
// tells an empty reference from a broken one.
inline bool ParseObjectRef(const Json& j, FieldParser& p, int& node) {
    node = -1;
    if (j.is_null()) return true;
    // For anything but an object, end() stands in for the search result, so a bare text or number
    // gets the same message as an object without "object".
    auto path = j.is_object() ? j.find("object") : j.end();
    if (path == j.end() || !path->is_string()) {
        p.Fail("expects {\"object\": \"path/in/the/tree\"} or null");
        return false;
    }
    node = p.FindObject(path->get<std::string>());
    return node >= 0;
}

// Both no object and an object the writer has no path for give null, which ParseObjectRef accepts
// as an empty reference.
inline OrderedJson WriteObjectRef(const SceneObject* o, FieldWriter& w) {
    if (!o) return nullptr;
    std::string path;
    if (!w.ObjectPath(o, path)) return nullptr;
    return OrderedJson{{"object", path}};
}

// Checks the shape, settles type name and index, and only then looks into the tree. C supplies
// just the default type name. If "component" names a type that is not a C, the link can still be
// made, and the dynamic_cast in the codec's Resolve then yields null.
template <typename C>
bool ParseComponentRef(const Json& j, FieldParser& p, ComponentLink& link) {
    link = {};
    if (j.is_null()) return true;
    auto path = j.is_object() ? j.find("object") : j.end();
    if (path == j.end() || !path->is_string()) {
        p.Fail("expects {\"object\": \"path\", \"component\": \"Type\"} or null");
        return false;
    }
    std::string type;
    // `j` is known to be an object here, since the check above has turned everything else away.
    if (auto t = j.find("component"); t != j.end()) {
        if (!t->is_string()) {
            p.Fail("\"component\" expects a type name");
            return false;
        }
        type = t->get<std::string>();
    } else if constexpr (std::is_same_v<C, Transform>) {
        // Transform gets its name directly, without asking the registry.
        type = "Transform";
    } else {
        // An unregistered C, such as a common base class, has no name to default to, so the file
        // must say which component type it means.
        type = RegisteredComponentName(typeid(C));
        if (type.empty()) {
            p.Fail("the reference needs \"component\": " + TypeName<C>() + " is not a registered component type");
            return false;
        }
    }
    // Without "index" the reference means ordinal 0, which is why WriteComponentRef leaves that
    // number out.
    int ordinal = 0;
    if (auto i = j.find("index"); i != j.end()) {
        if (!i->is_number_integer() || i->get<int>() < 0) {
            p.Fail("\"index\" expects a whole number >= 0");
            return false;
        }
        ordinal = i->get<int>();
    }
    const int node = p.FindObject(path->get<std::string>());
    // The component search needs the object's number, so it is skipped when the object was not
    // found.
    return node >= 0 && p.FindComponent(node, type, ordinal, link);
}

inline OrderedJson WriteComponentRef(const Component* c, FieldWriter& w) {
    if (!c) return nullptr;
    std::string path, type;
    int ordinal = 0;
    if (!w.ComponentPath(c, path, type, ordinal)) return nullptr;
    OrderedJson out{{"object", path}, {"component", type}};
    // Ordinal 1 of type Collider on Body is written as {"object": "Body", "component": "Collider",
    // "index": 1}; ordinal 0 needs no index.
    if (ordinal > 0) out["index"] = ordinal;
    return out;
}

// Registers the path with the parser, together with the asset kind the field needs, and keeps the
// number it gets back; Resolve later hands that number to the links. null gives -1 and succeeds,
// but an empty path is an error.
template <typename A>
bool ParseAssetRef(const Json& j, FieldParser& p, int& index) {
    index = -1;
    if (j.is_null()) return true;
    auto path = j.is_object() ? j.find("asset") : j.end();
    if (path == j.end() || !path->is_string() || path->get<std::string>().empty()) {
        p.Fail("expects {\"asset\": \"Folder/file\"} or null");
        return false;
    }
    // const is stripped so that a field of type shared_ptr<const A> asks for the same kind as
    // shared_ptr<A>.
    index = p.AddAssetRef(path->get<std::string>(), KindOf<std::remove_const_t<A>>());
    return index >= 0;
}

}  // namespace detail

template <>
struct FieldCodec<SceneObject*> {
    using Stored = int;
    static std::string Name() { return "object reference"; }
    static bool Parse(const Json& j, FieldParser& p, int& out) { return detail::ParseObjectRef(j, p, out); }
    // The stored number says which object of the tree is meant; the links turn it into the object
    // of this copy.
    static SceneObject* Resolve(int node, const InstanceLinks& links) { return links.Object(node); }
    static OrderedJson Write(const SceneObject* o, FieldWriter& w) { return detail::WriteObjectRef(o, w); }
};

// Shares its file form with the plain pointer codec above, so a field can change between
// SceneObject* and Ref<SceneObject> without touching any template.
template <>
struct FieldCodec<Ref<SceneObject>> {
    using Stored = int;
    static std::string Name() { return "object reference"; }
    static bool Parse(const Json& j, FieldParser& p, int& out) { return detail::ParseObjectRef(j, p, out); }
    static Ref<SceneObject> Resolve(int node, const InstanceLinks& links) { return links.Object(node); }
    static OrderedJson Write(const Ref<SceneObject>& o, FieldWriter& w) { return detail::WriteObjectRef(o.Get(), w); }
};

// C must be a complete type where this is used, because is_base_of has to see its bases.
template <typename C>
struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    using Stored = ComponentLink;
    static std::string Name() { return "reference to " + TypeName<C>(); }
    static bool Parse(const Json& j, FieldParser& p, ComponentLink& out) {
        return detail::ParseComponentRef<C>(j, p, out);
    }
    static C* Resolve(ComponentLink link, const InstanceLinks& links) {
        // Gives null when the link leads to no component or to one that is not a C.
        return dynamic_cast<C*>(links.ComponentAt(link));
    }
    static OrderedJson Write(const C* c, FieldWriter& w) { return detail::WriteComponentRef(c, w); }
};

template <typename C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    using Stored = ComponentLink;
    static std::string Name() { return "reference to " + TypeName<C>(); }
    static bool Parse(const Json& j, FieldParser& p, ComponentLink& out) {
        return detail::ParseComponentRef<C>(j, p, out);
    }
    static Ref<C> Resolve(ComponentLink link, const InstanceLinks& links) {
        // The cast yields a plain pointer, from which the returned Ref is made.
        return dynamic_cast<C*>(links.ComponentAt(link));
    }
    static OrderedJson Write(const Ref<C>& c, FieldWriter& w) { return detail::WriteComponentRef(c.Get(), w); }
};

template <typename A>
struct FieldCodec<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
    using Stored = int;
    static std::string Name() { return "asset reference"; }
    static bool Parse(const Json& j, FieldParser& p, int& out) { return detail::ParseAssetRef<A>(j, p, out); }
    static std::shared_ptr<A> Resolve(int index, const InstanceLinks& links) {
        // The result shares ownership with the pointer from the links, so the asset is not
        // duplicated for the copy. An asset of another type gives null.
        return std::dynamic_pointer_cast<std::remove_const_t<A>>(links.AssetAt(index));
    }
    static OrderedJson Write(const std::shared_ptr<A>& a, FieldWriter& w) {
        if (!a) return nullptr;
        // An asset made at run time has no path to write. Unlike an empty field, which is quietly
        // written as null, this one is reported before null takes its place.
        if (a->AssetPath().empty()) {
            w.Fail("the asset '" + a->Name() + "' was not loaded from a bundle, so it has no path to refer to");
            return nullptr;
        }
        return OrderedJson{{"asset", a->AssetPath()}};
    }
};

}  // namespace engine

// JSON mapping of the update records (res_item_template.h, res_list_template.h, version.h,
// version_template.h) and the text read/write of record_json.h.
#include "launch/record_json.h"
#include "launch/res_list_template.h"
#include "launch/version_template.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Raises the error for a field of the wrong kind. The exception leaves the from_json in progress
// and is caught in ReadRecord, where its text becomes the caller's error message, so the key name
// is put in quotes for the log.
[[noreturn]] void Bad(const char* key, const char* want) {
    throw std::invalid_argument(std::string("\"") + key + "\" must be " + want);
}

// Fills `field` from j[key] when the key is there and not null.
template <typename T>
void ReadField(const json& j, const char* key, T& field) {
    const auto it = j.find(key);
    // A missing or null key leaves the field as it was. ReadRecord starts from a value-initialised
    // record, so the defaults declared in the record types are what an older or shorter document
    // ends up with.
    if (it == j.end() || it->is_null()) return;
    const json& v = *it;
    if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) Bad(key, "a string");
        field = v.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) Bad(key, "true or false");
        field = v.get<bool>();
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        // Lengths: 64 bits, never negative (a negative size would run the progress backwards).
        if (v.is_number_unsigned()) {
            // The comparison is made unsigned, before the conversion below: 9223372036854775808
            // (2^63) read straight into an int64 would come out negative. Fractions and forms such
            // as 5.0 are not integers to the parser and fall to the next branch, which refuses
            // them along with -1.
            if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                Bad(key, "a whole number below 2^63");
        } else if (!v.is_number_integer() || v.get<std::int64_t>() < 0) {
            Bad(key, "a whole number of at least 0");
        }
        field = v.get<std::int64_t>();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (!v.is_number_integer()) Bad(key, "a whole number");
        // The parser stores non-negative integers as unsigned and negative ones as signed, so each
        // is compared in its own type. Read as int64 first, 18446744073709551615 would turn into
        // -1 and seem to fit. As written, 2147483647 and -2147483648 pass, and 2147483648 is
        // refused.
        const bool fits =
            v.is_number_unsigned()
                ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                : v.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                      v.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
        if (!fits) Bad(key, "a 32-bit whole number");
        field = static_cast<std::int32_t>(v.get<std::int64_t>());
    } else {
        // Lists of records or strings: the element reader checks each element.
        if (!v.is_array()) Bad(key, "an array");
        // The library converts element by element, calling the from_json below for records. One
        // bad element throws, so the whole list is refused rather than shortened.
        field = v.get<T>();
    }
}

// Needed because find() on a non-object simply reports the key as absent: without this check a
// document such as [] or 5 would read as a record full of defaults.
void RequireObject(const json& j, const char* what) {
    if (!j.is_object()) throw std::invalid_argument(std::string(what) + " must be a JSON object");
}

}  // namespace

// --- ResItemTemplate ------------------------------------------------------------------------

void to_json(ordered_json& j, const ResItemTemplate& item) {
    j = ordered_json{
        {"path", item.path}, {"name", item.name}, {"md5", item.md5}, {"length", item.length}, {"time", item.time}};
}

// Keys not named here are ignored, so a document may carry extra fields without being refused.
void from_json(const json& j, ResItemTemplate& item) {
    RequireObject(j, "a resource entry");
    ReadField(j, "path", item.path);
    ReadField(j, "name", item.name);
    ReadField(j, "md5", item.md5);
    ReadField(j, "length", item.length);
    ReadField(j, "time", item.time);
}

// --- ResListTemplate ------------------------------------------------------------------------

const std::vector<ResItemTemplate>& ResListTemplate::Items() const {
    // One shared empty list, so a reference can be returned even when res_list is unset. Otherwise
    // the reference points into this object and lasts only as long as its res_list is left alone.
    static const std::vector<ResItemTemplate> kNone;
    return res_list ? *res_list : kNone;
}

void to_json(ordered_json& j, const ResListTemplate& list) {
    j = ordered_json{
        {"version", list.version}, {"channel", list.channel}, {"url", list.url}, {"modify_time", list.modify_time}};
    // An unset list is written as null and an empty one as [], and from_json keeps the two apart
    // when reading back.
    if (list.res_list) j["res_list"] = *list.res_list;
    else j["res_list"] = nullptr;
}

void from_json(const json& j, ResListTemplate& list) {
    RequireObject(j, "a resource list");
    ReadField(j, "version", list.version);
    ReadField(j, "channel", list.channel);
    ReadField(j, "url", list.url);
    ReadField(j, "modify_time", list.modify_time);
    if (const auto it = j.find("res_list"); it != j.end() && !it->is_null()) {
        // Filled in a local first, since ReadField handles a plain vector and not the optional. A
        // bad entry throws before res_list is set.
        std::vector<ResItemTemplate> items;
        ReadField(j, "res_list", items);
        list.res_list = std::move(items);
    }
}

// --- Version ----------------------------------------------------------------------------------

void to_json(ordered_json& j, const Version& v) {
    j = ordered_json{
        {"versionCode", v.versionCode}, {"updateType", v.updateType}, {"url", v.url}, {"description", v.description}};
}

void from_json(const json& j, Version& v) {
    RequireObject(j, "a version entry");
    ReadField(j, "versionCode", v.versionCode);
    ReadField(j, "updateType", v.updateType);
    ReadField(j, "url", v.url);
    ReadField(j, "description", v.description);
}

// --- VersionTemplate ------------------------------------------------------------------------

void to_json(ordered_json& j, const VersionTemplate& r) {
    // The ordered object keeps keys in the order they are assigned, so these statements fix the
    // order in the written text.
    j = ordered_json::object();
    if (r.maxVersion) j["maxVersion"] = *r.maxVersion;
    else j["maxVersion"] = nullptr;
    j["open_ip_whitelist"] = r.open_ip_whitelist;
    j["ip_whitelist"] = r.ip_whitelist;
    j["versions"] = r.versions;
}

void from_json(const json& j, VersionTemplate& r) {
    RequireObject(j, "a version record");
    if (const auto it = j.find("maxVersion"); it != j.end() && !it->is_null()) {
        // Goes through a plain string because an optional would land in ReadField's array branch.
        std::string text;
        ReadField(j, "maxVersion", text);
        r.maxVersion = std::move(text);
    }
    ReadField(j, "open_ip_whitelist", r.open_ip_whitelist);
    ReadField(j, "ip_whitelist", r.ip_whitelist);
    ReadField(j, "versions", r.versions);
}

// --- text -------------------------------------------------------------------------------------

template <typename T>
std::optional<T> ReadRecord(std::string_view text, std::string* error) {
    // Malformed or empty text, a wrong top-level type and a bad field all throw, and all end in
    // the catch below as nullopt. A half-filled record never reaches the caller.
    try {
        const json j = json::parse(text);
        T record{};
        if constexpr (std::is_same_v<T, std::vector<ResItemTemplate>>) {
            if (!j.is_array()) throw std::invalid_argument("the list must be a JSON array");
            record = j.get<T>();
        } else {
            from_json(j, record);
        }
        return record;
    } catch (const std::exception& e) {
        // Written only on failure; on success the caller's string keeps its old content.
        if (error) *error = e.what();
        return std::nullopt;
    }
}

template <typename T>
std::string WriteRecord(const T& record) {
    // The conversion picks the to_json overload for the type; a vector becomes an array of its
    // converted elements.
    const ordered_json j = record;
    // Texts come from JSON documents or file names; a stray invalid byte must not stop a save.
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The template bodies exist only in this source file, so other files can link just the types
// instantiated here. A new record type needs a line for reading and one for writing.
template std::optional<ResItemTemplate> ReadRecord(std::string_view, std::string*);
template std::optional<ResListTemplate> ReadRecord(std::string_view, std::string*);
template std::optional<Version> ReadRecord(std::string_view, std::string*);
template std::optional<VersionTemplate> ReadRecord(std::string_view, std::string*);
template std::optional<std::vector<ResItemTemplate>> ReadRecord(std::string_view, std::string*);
template std::string WriteRecord(const ResItemTemplate&);
template std::string WriteRecord(const ResListTemplate&);
template std::string WriteRecord(const Version&);
template std::string WriteRecord(const VersionTemplate&);
template std::string WriteRecord(const std::vector<ResItemTemplate>&);

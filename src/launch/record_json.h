#pragma once
// Reading and writing the update records as JSON text.
//
// Reading: each key fills the field of the same name; a missing key, or null, keeps the
// field's default; keys that name no field are ignored. A value of the wrong kind (a string
// where a number belongs, a length below 0 or past 64 bits) fails the whole read, since a
// half-read list would make the launch flow delete or skip the wrong files.
// Writing: compact JSON with the keys in field order.
//
// Defined for ResItemTemplate, ResListTemplate, Version, VersionTemplate and
// std::vector<ResItemTemplate> (the download manager's finished list).

#include <optional>
#include <string>
#include <string_view>

// The record, or nullopt with the reason in `error` (when given).
template <typename T>
std::optional<T> ReadRecord(std::string_view text, std::string* error = nullptr);

template <typename T>
std::string WriteRecord(const T& record);

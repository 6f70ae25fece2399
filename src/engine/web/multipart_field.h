#pragma once
// One part of a multipart/form-data body: a plain field, or a file when it has a file name.

#include <optional>
#include <string>

namespace engine {

struct MultipartField {
    std::string name;
    std::string value;  // any bytes, sent as they are
    std::optional<std::string> filename;
    std::optional<std::string> contentType;
};

}  // namespace engine

#pragma once
// Text: a line or block of UI text (UTF-8).

#include <string>
#include <utility>

#include "engine/ui/graphic.h"

namespace engine {

class Text : public Graphic {
public:
    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

}  // namespace engine

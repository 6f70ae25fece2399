#pragma once
// Text: a line or block of UI text (UTF-8), laid out in its rectangle by a TextGenerator with
// its font (the default CJK font unless one is set), size, alignment, line spacing and wrap
// modes. The glyphs are drawn at the canvas's pixel size, so they stay sharp when scaled.

#include <memory>
#include <string>
#include <utility>

#include "engine/ui/graphic.h"
#include "engine/ui/text_generator.h"

namespace engine {

class Font;

class Text : public Graphic {
public:
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;

    const std::string& GetText() const { return text_; }
    void SetText(std::string text) {
        if (text == text_) return;
        text_ = std::move(text);
        SetVerticesDirty();
    }

    // The font; Default() when none was set (null when the machine has no font).
    const std::shared_ptr<Font>& GetFont() const;
    void SetFont(std::shared_ptr<Font> font) {
        font_ = std::move(font);
        SetVerticesDirty();
    }

    // The generator of the last mesh pass: its character and line lists, for mesh modifiers.
    const TextGenerator& CachedTextGenerator() const { return generator_; }
    // Generator pixels per canvas unit in the last mesh pass.
    float PixelsPerUnit() const { return pixelsPerUnit_; }

    const Texture2D* MainTexture() const override { return atlas_; }

protected:
    void OnPopulateMesh(VertexHelper& vh, const MeshContext& context) override;
    const std::type_info* DescribeMeshInputs(MeshInputs& inputs) const override;

private:
    std::string text_;
    mutable std::shared_ptr<Font> font_;
    TextGenerator generator_;
    const Texture2D* atlas_ = nullptr;
    float pixelsPerUnit_ = 1;
};

}  // namespace engine

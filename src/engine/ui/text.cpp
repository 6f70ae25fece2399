/*
 * Turns a UI text into mesh quads. OnPopulateMesh hands the rectangle, scaled to pixels, to the
 * generator, which appends its vertices straight to the helper in canvas units; the indices follow
 * once the layout succeeds. DescribeMeshInputs lists the font, text and layout settings. Both get
 * the font through GetFont, which stores the default one when none is set.
 */
#include "engine/ui/text.h"

#include "engine/asset/texture_2d.h"
#include "engine/ui/font.h"

namespace engine {

const std::shared_ptr<Font>& Text::GetFont() const {
    if (!font_) font_ = Font::Default();
    return font_;
}

// A font's glyphs keep their place in its atlas once drawn, so the same font, text and
// settings give the same mesh.
const std::type_info* Text::DescribeMeshInputs(MeshInputs& inputs) const {
    Graphic::DescribeMeshInputs(inputs);
    inputs.Add(GetFont().get());
    inputs.Add(fontSize);
    inputs.Add(alignment);
    inputs.Add(lineSpacing);
    inputs.Add(horizontalOverflow);
    inputs.Add(verticalOverflow);
    inputs.Add(std::string_view(text_));
    return &typeid(Text);
}

void Text::OnPopulateMesh(VertexHelper& vh, const MeshContext& context) {
    Font* font = GetFont().get();
    pixelsPerUnit_ = context.pixelsPerUnit > 0 ? context.pixelsPerUnit : 1;
    TextGenerationSettings st;
    st.font = font;
    st.fontSize = fontSize;
    st.lineSpacing = lineSpacing;
    st.textAnchor = alignment;
    st.horizontalOverflow = horizontalOverflow;
    st.verticalOverflow = verticalOverflow;
    st.generationExtents = {context.rect.width * pixelsPerUnit_, context.rect.height * pixelsPerUnit_};
    // The rectangle is measured from the pivot, so its negated corner over its size is the pivot's
    // fraction: x = -50 and width 200 give 0.25.
    st.pivot = {context.rect.width != 0 ? -context.rect.x / context.rect.width : 0.5f,
                context.rect.height != 0 ? -context.rect.y / context.rect.height : 0.5f};
    st.scaleFactor = pixelsPerUnit_;
    st.color = ToColor32(GetColor());
    // Cleared first, so a text without a font keeps no texture from an earlier pass.
    atlas_ = nullptr;
    const int before = vh.CurrentVertCount();
    if (!generator_.Populate(text_, st, vh.MutableVertices(), 1.0f / pixelsPerUnit_)) return;
    atlas_ = generator_.Face()->Atlas().get();
    vh.AddQuadIndices((vh.CurrentVertCount() - before) / 4);
}

}  // namespace engine

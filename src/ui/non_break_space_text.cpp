/*
 * Listens for a text's dirty vertices and swaps its spaces for no-break ones, from the first
 * successful lookup until the component is destroyed.
 */
#include "ui/non_break_space_text.h"

#include "engine/ui/text.h"

void NonBreakSpaceTextComponent::InitComponents() {
    text_ = GetComponent<engine::Text>();
    if (!text_ || listening_) return;
    listener_ = text_->OnDirtyVertices().Add([this] { OnTextChange(); });
    listening_ = true;
    ReplText();
}

void NonBreakSpaceTextComponent::OnDestroy() {
    if (listening_ && text_ && text_->Alive()) text_->OnDirtyVertices().Remove(listener_);
    listening_ = false;
}

void NonBreakSpaceTextComponent::ReplText() {
    if (!text_) return;
    const std::string& s = text_->GetText();
    // Also stops a loop: if SetText marks the vertices dirty and calls back here, no space is left
    // by then.
    if (s.find(' ') == std::string::npos) return;
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        if (c == ' ') out += kNoBreakSpace;
        else out += c;
    }
    text_->SetText(std::move(out));
}

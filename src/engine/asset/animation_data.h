#pragma once
// AnimationData: what an animation clip animates over its length: transform and other float
// values along curves, sprites swapped at key times, and events calling a method by name.
//
// Animation file (.anim):
//   {"length": 1.0, "frameRate": 60, "loop": true,
//    "curves": [{"path": "Body", "property": "localPosition.y", "keys": [[0, 0], [0.5, 1, 0, 0]]}],
//    "sprites": [{"path": "", "keys": [{"time": 0, "sprite": {"asset": "run_0.sprite"}}]}],
//    "events": [{"time": 0.5, "function": "OnStep", "argument": "", "int": 0, "float": 0,
//                "object": {"asset": "Sounds/step.wav"}}]}
// Paths are below the animated object ("" is the object itself). The length defaults to the
// last key or event time.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_curve.h"
#include "engine/asset/asset.h"
#include "engine/asset/asset_kind.h"
#include "engine/asset/asset_ref.h"
#include "engine/asset/content_issue.h"

namespace engine {

class Sprite;

struct CurveBinding {
    std::string path;
    std::string property;
    AnimationCurve curve;
};

struct SpriteKey {
    float time = 0;
    int ref = -1;  // into AssetRefs()
};

struct SpriteTrack {
    std::string path;
    std::vector<SpriteKey> keys;  // by time
};

struct AnimationEventData {
    float time = 0;
    std::string function;
    std::string argument;  // the text argument
    int intArgument = 0;
    float floatArgument = 0;
    int objectRef = -1;  // into AssetRefs(), or -1
};

class AnimationData : public Asset {
public:
    static constexpr AssetKind kKind = AssetKind::AnimationData;

    static std::shared_ptr<AnimationData> Read(std::string_view text, std::vector<ContentIssue>& issues);

    float Length() const { return length_; }
    float FrameRate() const { return frameRate_; }
    bool Loop() const { return loop_; }
    const std::vector<CurveBinding>& Curves() const { return curves_; }
    const std::vector<SpriteTrack>& SpriteTracks() const { return tracks_; }
    const std::vector<AnimationEventData>& Events() const { return events_; }
    // The sprite a track shows at `time` (the last key at or before it; the first before all).
    std::shared_ptr<Sprite> SpriteAt(const SpriteTrack& track, float time) const;

    // The asset an event passes along, or nullptr.
    std::shared_ptr<Asset> EventObject(const AnimationEventData& event) const;

    std::vector<AssetRef>& AssetRefs() { return refs_; }

    // For clips made in code.
    void SetLength(float length) { length_ = length; }
    void SetLoop(bool loop) { loop_ = loop; }
    std::vector<CurveBinding>& MutableCurves() { return curves_; }
    std::vector<SpriteTrack>& MutableSpriteTracks() { return tracks_; }
    std::vector<AnimationEventData>& MutableEvents() { return events_; }

private:
    float length_ = 0;
    float frameRate_ = 60;
    bool loop_ = false;
    std::vector<CurveBinding> curves_;
    std::vector<SpriteTrack> tracks_;
    std::vector<AnimationEventData> events_;
    std::vector<AssetRef> refs_;
};

}  // namespace engine

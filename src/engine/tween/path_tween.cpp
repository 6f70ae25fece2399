/*
 * Moves a transform along a curve at even speed. PathCurve samples the curve once and keeps the
 * running length at each sample; At() looks a distance up in that table and turns it back into a
 * span and a position within it. DOLocalPath() builds the curve when the tween begins, then asks
 * At() for a point at each step.
 */
#include "engine/tween/path_tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween.h"

namespace engine {

PathCurve::PathCurve(std::vector<Vector3> points, PathType type, int resolution)
    : points_(std::move(points)), type_(type), perSpan_(std::max(1, resolution)) {
    // The table holds spans * perSpan_ + 1 entries, from 0 upwards: 3 points at resolution 10 give
    // 21.
    lengths_.push_back(0);
    const int spans = static_cast<int>(points_.size()) - 1;
    Vector3 prev = points_.empty() ? Vector3{} : points_[0];
    for (int s = 0; s < spans; ++s) {
        for (int k = 1; k <= perSpan_; ++k) {
            const Vector3 p = Raw(s, static_cast<float>(k) / static_cast<float>(perSpan_));
            length_ += Vector3::Distance(prev, p);
            lengths_.push_back(length_);
            prev = p;
        }
    }
}

Vector3 PathCurve::Raw(int span, float u) const {
    const int n = static_cast<int>(points_.size());
    auto p = [&](int i) { return points_[static_cast<std::size_t>(std::clamp(i, 0, n - 1))]; };
    const Vector3 p1 = p(span), p2 = p(span + 1);
    if (type_ == PathType::Linear) return Vector3::Lerp(p1, p2, u);
    // The ends repeat themselves as control points.
    const Vector3 p0 = span > 0 ? p(span - 1) : p1;
    const Vector3 p3 = span + 2 < n ? p(span + 2) : p2;
    const float u2 = u * u, u3 = u2 * u;
    // Gives p1 at u = 0 and p2 at u = 1, so the curve passes through the waypoints and spans join.
    return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 + (p1 * 3 - p0 - p2 * 3 + p3) * u3) * 0.5f;
}

Vector3 PathCurve::At(float t) const {
    if (points_.empty()) return {};
    if (points_.size() == 1 || length_ <= 0) return points_[0];
    const float want = std::clamp(t, 0.0f, 1.0f) * length_;
    const auto it = std::lower_bound(lengths_.begin(), lengths_.end(), want);
    // A distance of 0 finds entry 0; starting at 1 keeps sample - 1 inside the table.
    const auto k = static_cast<int>(std::max<std::ptrdiff_t>(1, it - lengths_.begin()));
    const int sample = std::min(k, static_cast<int>(lengths_.size()) - 1);
    const float a = lengths_[static_cast<std::size_t>(sample - 1)], b = lengths_[static_cast<std::size_t>(sample)];
    const float f = b > a ? (want - a) / (b - a) : 0;
    // With perSpan_ = 10, sample 13 lies in span 1 and starts at u0 = 0.2.
    const int span = (sample - 1) / perSpan_;
    const float u0 = static_cast<float>((sample - 1) % perSpan_) / static_cast<float>(perSpan_);
    return Raw(span, u0 + f / static_cast<float>(perSpan_));
}

std::shared_ptr<Tween> DOLocalPath(Transform* transform, std::vector<Vector3> points, float duration,
                                   const PathOptions& options) {
    Ref<Transform> ref(transform);
    // Empty until the tween begins; both lambdas share the holder, so the step function sees the
    // curve made later.
    auto curve = std::make_shared<std::unique_ptr<PathCurve>>();
    auto tween = Tween::Create(
        duration,
        [ref, curve, points, options] {
            if (!ref) return;
            std::vector<Vector3> all{ref->LocalPosition()};
            all.insert(all.end(), points.begin(), points.end());
            *curve = std::make_unique<PathCurve>(std::move(all), options.type, options.resolution);
        },
        [ref, curve, options](float k) {
            if (!ref || !*curve) return;
            const Vector3 p = (*curve)->At(k);
            ref->SetLocalPosition(p);
            if (options.lookAhead > 0) {
                const Vector3 ahead = (*curve)->At(std::min(1.0f, k + options.lookAhead));
                const Vector3 d = ahead - p;
                // At the end of the path both points coincide and give no direction, so the last
                // rotation stays.
                if (d.x != 0 || d.y != 0) {
                    ref->SetLocalEulerAngles({0, 0, std::atan2(d.y, d.x) * 57.29578f});
                }
            }
        });
    tween->SetEase(Ease::Linear).SetLink(transform->Owner());
    tween->Play();
    return tween;
}

}  // namespace engine

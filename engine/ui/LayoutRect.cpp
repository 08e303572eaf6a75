/*
 * Keeps two descriptions of an element's place in step: its layout values and the local position
 * in its transform. The last position written by the layout is remembered, so a different local
 * position reveals a move made through the transform, which is turned into an anchored position
 * before the layout writes again. Setters adopt such a move, change a value and resolve, in that
 * order. Sizes are not stored but computed up the parent chain, and the world and screen queries
 * resolve the ancestors before they read matrices.
 */
#include "engine/ui/LayoutRect.h"

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// The last resolved position is copied together with the anchored position because Adopt reads the
// two as a pair.
LayoutRect::LayoutRect(const LayoutRect& other)
    : Cloneable<LayoutRect, Transform>(other)
    , m_AnchorMin(other.m_AnchorMin)
    , m_AnchorMax(other.m_AnchorMax)
    , m_Pivot(other.m_Pivot)
    , m_AnchoredPosition(other.m_AnchoredPosition)
    , m_SizeDelta(other.m_SizeDelta)
    , m_ResolvedLocal(other.m_ResolvedLocal)
{
}

LayoutRect* LayoutRect::ParentRect() const
{
    const SceneObject* object = GetSceneObject();
    const SceneObject* parent = object ? object->GetParent() : nullptr;
    return parent ? dynamic_cast<LayoutRect*>(parent->GetTransform()) : nullptr;
}

LayoutRect* LayoutRect::Ensure(SceneObject& object)
{
    return object.AddComponent<LayoutRect>();
}

glm::vec2 LayoutRect::ParentSize() const
{
    const LayoutRect* parent = ParentRect();
    return parent ? parent->GetSize() : glm::vec2(0.0f);
}

glm::vec2 LayoutRect::ParentPivot() const
{
    const LayoutRect* parent = ParentRect();
    return parent ? parent->m_Pivot : glm::vec2(0.0f);
}

glm::vec2 LayoutRect::GetSize() const
{
    // Recurses through the parents. In a parent 800 wide, anchors 0 and 1 with a size delta of -20
    // give 780; with equal anchors the parent's size drops out and the delta is the size.
    return ParentSize() * (m_AnchorMax - m_AnchorMin) + m_SizeDelta;
}

Rect LayoutRect::GetRect() const
{
    const glm::vec2 size = GetSize();
    return Rect{-m_Pivot.x * size.x, -m_Pivot.y * size.y, size.x, size.y};
}

glm::vec2 LayoutRect::AnchorReference(const glm::vec2& parentSize, const glm::vec2& parentPivot) const
{
    // The parent's space has its origin at the parent's pivot, so its rectangle starts at
    // -pivot × size.
    const glm::vec2 reference = m_AnchorMin + (m_AnchorMax - m_AnchorMin) * m_Pivot;
    // With a parent 800 wide, its pivot at 0.5 and both anchors at 0, this gives 800 × (0 - 0.5) =
    // -400, the parent's left edge.
    return parentSize * (reference - parentPivot);
}

void LayoutRect::Adopt(const glm::vec2& parentSize, const glm::vec2& parentPivot)
{
    const glm::vec3& local = GetLocalPosition();
    // Exact comparison is intended: the remembered value is the very one handed to the transform,
    // so a difference of any size counts as a move.
    if (local.x != m_ResolvedLocal.x || local.y != m_ResolvedLocal.y) {
        // The inverse of the sum in ResolveWithin: with the reference at -400, a local x of -390
        // becomes an anchored x of 10.
        m_AnchoredPosition = glm::vec2(local) - AnchorReference(parentSize, parentPivot);
        // Taken in once: the edit that follows may move the element again.
        m_ResolvedLocal = glm::vec2(local);
    }
}

glm::vec2 LayoutRect::ResolveWithin(const glm::vec2& parentSize, const glm::vec2& parentPivot)
{
    Adopt(parentSize, parentPivot);
    const glm::vec3& local = GetLocalPosition();
    const glm::vec2 target = AnchorReference(parentSize, parentPivot) + m_AnchoredPosition;
    if (target.x != local.x || target.y != local.y) {
        // The layout governs x and y only; z stays as the transform has it.
        SetLocalPosition(glm::vec3(target, local.z));
    }
    m_ResolvedLocal = target;
    return parentSize * (m_AnchorMax - m_AnchorMin) + m_SizeDelta;
}

glm::vec2 LayoutRect::ResolveLayout()
{
    // Ancestors are resolved first, and their sizes are passed down rather than looked up again at
    // each level. Without a parent rectangle, size and pivot are zero, so the local position
    // equals the anchored position and the size equals the size delta.
    LayoutRect* parent = ParentRect();
    glm::vec2 parentSize(0.0f);
    glm::vec2 parentPivot(0.0f);
    if (parent) {
        parentSize = parent->ResolveLayout();
        parentPivot = parent->m_Pivot;
    }
    return ResolveWithin(parentSize, parentPivot);
}

template <class Change>
void LayoutRect::Edit(Change change)
{
    const glm::vec2 parentSize = ParentSize();
    const glm::vec2 parentPivot = ParentPivot();
    // Must come before the change: a pending move was made under the old anchors and pivot, and
    // measuring it against the new ones would give a wrong anchored position.
    Adopt(parentSize, parentPivot);
    change();
    ResolveWithin(parentSize, parentPivot);
}

void LayoutRect::SetAnchorMin(const glm::vec2& anchor)
{
    Edit([&] { m_AnchorMin = anchor; });
}

void LayoutRect::SetAnchorMax(const glm::vec2& anchor)
{
    Edit([&] { m_AnchorMax = anchor; });
}

void LayoutRect::SetPivot(const glm::vec2& pivot)
{
    Edit([&] { m_Pivot = pivot; });
}

void LayoutRect::SetSizeDelta(const glm::vec2& size)
{
    Edit([&] { m_SizeDelta = size; });
}

glm::vec2 LayoutRect::GetAnchoredPosition() const
{
    const glm::vec3& local = GetLocalPosition();
    if (local.x == m_ResolvedLocal.x && local.y == m_ResolvedLocal.y) {
        return m_AnchoredPosition;
    }
    // A move not yet adopted is worked out here without being stored, since this getter is const.
    return glm::vec2(local) - AnchorReference(ParentSize(), ParentPivot());
}

void LayoutRect::SetAnchoredPosition(const glm::vec2& position)
{
    Edit([&] { m_AnchoredPosition = position; });
}

// With size = s·(max − min) + sizeDelta, the lower-left corner sits at anchoredPosition −
// pivot·sizeDelta from the lower-left anchor, and the upper-right one at anchoredPosition +
// (1 − pivot)·sizeDelta from the upper-right anchor, whatever the parent's size.
glm::vec2 LayoutRect::GetOffsetMin() const
{
    return GetAnchoredPosition() - m_Pivot * m_SizeDelta;
}

glm::vec2 LayoutRect::GetOffsetMax() const
{
    return GetAnchoredPosition() + (glm::vec2(1.0f) - m_Pivot) * m_SizeDelta;
}

void LayoutRect::SetOffsetMin(const glm::vec2& offset)
{
    Edit([&] {
        // The members can be read directly because Edit has already adopted any pending move. With
        // size delta 100, pivot 0.5 and anchored position 0, the upper offset is 50; setting the
        // lower one to -30 gives size delta 80 and anchored position 10, and the upper offset is
        // still 50.
        const glm::vec2 offsetMax = m_AnchoredPosition + (glm::vec2(1.0f) - m_Pivot) * m_SizeDelta;
        m_SizeDelta = offsetMax - offset;
        m_AnchoredPosition = offset + m_Pivot * m_SizeDelta;
    });
}

void LayoutRect::SetOffsetMax(const glm::vec2& offset)
{
    Edit([&] {
        const glm::vec2 offsetMin = m_AnchoredPosition - m_Pivot * m_SizeDelta;
        m_SizeDelta = offset - offsetMin;
        // Uses the new size delta, so the pivot shifts by its share of the growth while the lower
        // corner stays.
        m_AnchoredPosition = offsetMin + m_Pivot * m_SizeDelta;
    });
}

void LayoutRect::GetWorldCorners(std::array<glm::vec3, 4>& corners)
{
    // The matrix below depends on the local positions of this element and its ancestors, so they
    // are settled first.
    ResolveLayout();
    const Rect rect = GetRect();
    const glm::mat4 toWorld = LocalToWorldMatrix();
    const glm::vec2 lo = rect.Min();
    const glm::vec2 hi = rect.Max();
    corners[0] = glm::vec3(toWorld * glm::vec4(lo.x, lo.y, 0.0f, 1.0f));
    corners[1] = glm::vec3(toWorld * glm::vec4(lo.x, hi.y, 0.0f, 1.0f));
    corners[2] = glm::vec3(toWorld * glm::vec4(hi.x, hi.y, 0.0f, 1.0f));
    corners[3] = glm::vec3(toWorld * glm::vec4(hi.x, lo.y, 0.0f, 1.0f));
}

Canvas* LayoutRect::GetRootCanvas() const
{
    Canvas* root = nullptr;
    // The walk does not stop at the first canvas, so the topmost one wins over nested ones. It
    // does end at the first parent with a plain transform; a canvas above that is not found.
    for (const LayoutRect* rect = this; rect; rect = rect->ParentRect()) {
        if (rect->m_Canvas) {
            root = rect->m_Canvas;
        }
    }
    return root;
}

namespace {

// The camera that maps the rect's canvas to the screen, or nullptr where the canvas's world units
// are screen pixels; false where there is no canvas, or a world-space one has no camera.
bool ScreenCamera(const LayoutRect& rect, const Camera*& camera)
{
    Canvas* canvas = rect.GetRootCanvas();
    if (!canvas) {
        return false;
    }
    canvas->UpdatePlacement();
    camera = canvas->GetEventCamera();
    return camera || canvas->GetRenderMode() != RenderMode::WorldSpace;
}

} // namespace

bool LayoutRect::GetScreenRect(Rect& out)
{
    const Camera* camera = nullptr;
    if (!ScreenCamera(*this, camera)) {
        return false;
    }
    std::array<glm::vec3, 4> corners;
    GetWorldCorners(corners);
    // The bounds start inside out so that the first corner sets both. Taking all four corners
    // covers rotated elements, and a rectangle of negative size still yields a box of non-negative
    // size.
    glm::vec2 lo(std::numeric_limits<float>::max());
    glm::vec2 hi(std::numeric_limits<float>::lowest());
    for (const glm::vec3& corner : corners) {
        // World units are screen pixels on a canvas drawn without a camera.
        const glm::vec2 screen = camera ? glm::vec2(camera->WorldToScreenPoint(corner)) : glm::vec2(corner);
        lo = glm::min(lo, screen);
        hi = glm::max(hi, screen);
    }
    out = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

bool LayoutRect::ScreenPointToLocalPoint(const glm::vec2& screenPoint, glm::vec2& localPoint)
{
    const Camera* camera = nullptr;
    if (!ScreenCamera(*this, camera)) {
        return false;
    }
    ResolveLayout();
    Ray ray;
    if (camera) {
        ray = camera->ScreenPointToRay(screenPoint);
    } else {
        ray.origin = glm::vec3(screenPoint, 0.0f);
        ray.direction = glm::vec3(0.0f, 0.0f, 1.0f);
    }
    const glm::mat4 toLocal = WorldToLocalMatrix();
    // The element's plane is z = 0 in its own space, so the ray is taken there: w is 1 for the
    // point and 0 for the direction, which must not pick up the translation.
    const glm::vec3 origin(toLocal * glm::vec4(ray.origin, 1.0f));
    const glm::vec3 direction(toLocal * glm::vec4(ray.direction, 0.0f));
    // Written as a negation so that a NaN direction fails too.
    if (!(std::abs(direction.z) > 1e-12f)) {
        return false;
    }
    const float t = -origin.z / direction.z;
    // Only a camera ray has a behind. Without a camera the ray is just a line through the pixel,
    // and the element may lie at either side of z = 0.
    if (camera && t < 0.0f) {
        return false;
    }
    const glm::vec2 point = glm::vec2(origin) + t * glm::vec2(direction);
    // Dividing by a tiny z can overflow; the caller's point is left untouched on this and every
    // other failure.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        return false;
    }
    localPoint = point;
    return true;
}

} // namespace engine

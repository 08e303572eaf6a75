/*
 * Moves a content rectangle under a viewport, by pointer drag or by normalised position, and
 * reports the moves. Limits and normalised positions are measured in the viewport's space, while
 * drags are tracked in the space of the content's parent. The start of a drag records where the
 * pointer and the content stand; each later drag event places the content from those two records,
 * pulls it back inside its limits, and only then compares normalised positions to decide whether
 * the handlers run.
 */
#include "engine/ui/ScrollView.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/LayoutRect.h"

#include <algorithm>
#include <array>
#include <limits>

namespace engine {

namespace {

// How far the content must move on one axis to be back inside its limits.
float AxisCorrection(float low, float high, float viewLow, float viewHigh)
{
    // Equal sizes take this branch, so a gap on either side is closed. Content from 20 to 320 over
    // a viewport from 0 to 100 gets -20; content from -250 to 50 gets 50, which brings its right
    // edge to 100.
    if (high - low >= viewHigh - viewLow) {
        // Larger content covers the viewport.
        if (low > viewLow) {
            return viewLow - low;
        }
        if (high < viewHigh) {
            return viewHigh - high;
        }
    } else {
        // Smaller content stays inside it.
        if (low < viewLow) {
            return viewLow - low;
        }
        if (high > viewHigh) {
            return viewHigh - high;
        }
    }
    return 0.0f;
}

float AxisPosition(float low, float size, float viewLow, float viewSize)
{
    const float range = size - viewSize;
    // Content 300 wide in a viewport 100 wide has a range of 200, so a left edge 50 left of the
    // viewport's gives 0.25. Testing the range first also avoids dividing by zero.
    return range > 0.0f ? std::clamp((viewLow - low) / range, 0.0f, 1.0f) : 0.0f;
}

} // namespace

LayoutRect* ScrollView::GetViewport() const
{
    if (LayoutRect* viewport = m_Viewport.Get()) {
        return viewport;
    }
    // Null when the object's own transform is a plain one; Bounds and MoveContent check for that.
    return dynamic_cast<LayoutRect*>(GetTransform());
}

bool ScrollView::Bounds(Rect& view, Rect& content)
{
    LayoutRect* contentRect = m_Content.Get();
    LayoutRect* viewport = GetViewport();
    if (!contentRect || !viewport) {
        return false;
    }
    // The regular layout pass waits for the end of the frame, so the viewport is resolved here
    // before its rectangle is read.
    viewport->ResolveLayout();
    view = viewport->GetRect();
    std::array<glm::vec3, 4> corners;
    contentRect->GetWorldCorners(corners);
    const glm::mat4 toView = viewport->WorldToLocalMatrix();
    glm::vec2 lo(std::numeric_limits<float>::max());
    glm::vec2 hi(std::numeric_limits<float>::lowest());
    // Content rotated against the viewport is measured by the upright box around its four corners.
    for (const glm::vec3& corner : corners) {
        const glm::vec2 p(toView * glm::vec4(corner, 1.0f));
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    content = Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

void ScrollView::MoveContent(const glm::vec2& offset)
{
    LayoutRect* contentRect = m_Content.Get();
    LayoutRect* viewport = GetViewport();
    if (!contentRect || !viewport || offset == glm::vec2(0.0f)) {
        return;
    }
    // The anchored position is in the units of the content's parent, which need not be the viewport.
    const glm::vec3 world = viewport->TransformVector(glm::vec3(offset, 0.0f));
    const Transform* parent = contentRect->GetParent();
    const glm::vec3 local = parent ? parent->InverseTransformVector(world) : world;
    contentRect->SetAnchoredPosition(contentRect->GetAnchoredPosition() + glm::vec2(local));
}

void ScrollView::Clamp()
{
    Rect view;
    Rect content;
    if (!Bounds(view, content)) {
        return;
    }
    // An axis that does not scroll keeps a zero offset, so content outside the limits there is
    // left alone.
    glm::vec2 offset(0.0f);
    if (m_Horizontal) {
        offset.x = AxisCorrection(content.x, content.x + content.width, view.x, view.x + view.width);
    }
    if (m_Vertical) {
        offset.y = AxisCorrection(content.y, content.y + content.height, view.y, view.y + view.height);
    }
    MoveContent(offset);
}

glm::vec2 ScrollView::GetNormalizedPosition()
{
    Rect view;
    Rect content;
    if (!Bounds(view, content)) {
        return glm::vec2(0.0f);
    }
    return {AxisPosition(content.x, content.width, view.x, view.width),
        AxisPosition(content.y, content.height, view.y, view.height)};
}

void ScrollView::SetNormalizedPosition(const glm::vec2& position)
{
    Rect view;
    Rect content;
    if (!Bounds(view, content)) {
        return;
    }
    const glm::vec2 before = GetNormalizedPosition();
    const glm::vec2 t = glm::clamp(position, glm::vec2(0.0f), glm::vec2(1.0f));
    const glm::vec2 range(content.width - view.width, content.height - view.height);
    glm::vec2 offset(0.0f);
    // With the viewport's edge at 0, a range of 200 and t = 0.25, the content's edge belongs at
    // -50; from -10 that is an offset of -40.
    if (range.x > 0.0f) {
        offset.x = (view.x - t.x * range.x) - content.x;
    }
    if (range.y > 0.0f) {
        offset.y = (view.y - t.y * range.y) - content.y;
    }
    MoveContent(offset);
    NotifyIfMoved(before);
}

bool ScrollView::PointerOnContentParent(const glm::vec2& screenPoint, glm::vec2& point) const
{
    const LayoutRect* contentRect = m_Content.Get();
    LayoutRect* parent = contentRect ? contentRect->ParentRect() : nullptr;
    return parent && parent->ScreenPointToLocalPoint(screenPoint, point);
}

void ScrollView::NotifyIfMoved(const glm::vec2& before)
{
    const glm::vec2 after = GetNormalizedPosition();
    // An axis whose content is no larger than the viewport reads 0 wherever the content stands, so
    // moving along it raises no event.
    if (after != before) {
        m_OnValueChanged.Raise(after);
    }
}

void ScrollView::OnBeginDrag(const PointerEvent& event)
{
    LayoutRect* contentRect = m_Content.Get();
    if (!IsActiveAndEnabled() || !contentRect || !PointerOnContentParent(event.pressPosition, m_PointerStart)) {
        return;
    }
    m_ContentStart = contentRect->GetAnchoredPosition();
    m_Dragging = true;
}

void ScrollView::OnDrag(const PointerEvent& event)
{
    LayoutRect* contentRect = m_Content.Get();
    glm::vec2 pointer;
    if (!m_Dragging || !IsActiveAndEnabled() || !contentRect || !PointerOnContentParent(event.position, pointer)) {
        return;
    }
    const glm::vec2 before = GetNormalizedPosition();
    const glm::vec2 moved = pointer - m_PointerStart;
    // Working from the recorded start, not from the last event, keeps clamping from adding up: a
    // pointer dragged 50 units past the limit must come back 50 before the content leaves its
    // edge.
    glm::vec2 target = contentRect->GetAnchoredPosition();
    if (m_Horizontal) {
        target.x = m_ContentStart.x + moved.x;
    }
    if (m_Vertical) {
        target.y = m_ContentStart.y + moved.y;
    }
    contentRect->SetAnchoredPosition(target);
    // Clamping measures the content as just placed, so it follows the move; handlers then see only
    // the corrected position.
    Clamp();
    NotifyIfMoved(before);
}

void ScrollView::OnEndDrag(const PointerEvent& /*event*/)
{
    m_Dragging = false;
}

void ScrollView::RemapRefs(const RefRemap& remap)
{
    remap.Remap(m_Content);
    remap.Remap(m_Viewport);
}

} // namespace engine

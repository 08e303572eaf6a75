/*
 * Makes a scroll view settle on horizontal pages, each as wide as the view. Positions are read
 * from the view and content bounds and turned into a horizontal offset for the content. A finished
 * drag and GoToScreen start the same timed move, which OnUpdate advances and Finish completes;
 * SetPage jumps at once and raises no event. The current page changes only on arrival, so during a
 * move it is still the old one.
 */
#include "engine/ui/ScrollSnap.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/LayoutRect.h"

#include <algorithm>
#include <cmath>

namespace engine {

ScrollSnap::ScrollSnap()
{
    SetHorizontal(true);
    SetVertical(false);
}

int ScrollSnap::PageCount() const
{
    const LayoutRect* content = GetContent();
    return content ? static_cast<int>(content->GetSceneObject()->Children().size()) : 0;
}

bool ScrollSnap::PagePosition(float& page)
{
    Rect view;
    Rect content;
    if (!Bounds(view, content) || view.width <= 0.0f) {
        return false;
    }
    // Content moves left as pages go up: view x 0, width 400 and content x -600 give page 1.5.
    // OffsetTo reverses this, so page 2 is then -200 away.
    page = (view.x - content.x) / view.width;
    return true;
}

bool ScrollSnap::OffsetTo(int page, float& offset)
{
    Rect view;
    Rect content;
    if (!Bounds(view, content)) {
        return false;
    }
    offset = (view.x - static_cast<float>(page) * view.width) - content.x;
    return true;
}

void ScrollSnap::SetPage(int index)
{
    const int count = PageCount();
    // The inner max keeps the range valid when there are no pages; the result is then page 0.
    const int page = std::clamp(index, 0, std::max(count - 1, 0));
    float offset = 0.0f;
    if (OffsetTo(page, offset)) {
        MoveContent({offset, 0.0f});
    }
    m_Moving = false;
    m_CurrentPage = page;
    m_TargetPage = page;
}

void ScrollSnap::GoToScreen(int index)
{
    const int count = PageCount();
    m_TargetPage = std::clamp(index, 0, std::max(count - 1, 0));
    float offset = 0.0f;
    if (!OffsetTo(m_TargetPage, offset)) {
        return;
    }
    m_Moving = true;
    m_MoveTime = 0.0f;
    m_MoveTotal = offset;
    m_MoveDone = 0.0f;
}

bool ScrollSnap::OnMessage(std::string_view name, const MessageArg& arg)
{
    if (name != "GoToScreen") {
        return false;
    }
    // The argument must hold an int; any other type leaves the message unhandled.
    if (const int* index = std::get_if<int>(&arg)) {
        GoToScreen(*index);
        return true;
    }
    return false;
}

void ScrollSnap::OnBeginDrag(const PointerEvent& event)
{
    ScrollView::OnBeginDrag(event);
    // The base class decides whether a drag begins; if none did, a move under way carries on.
    if (!IsDragging()) {
        return;
    }
    // The finger takes over from a move under way.
    m_Moving = false;
    float page = 0.0f;
    m_DragStartPage = PagePosition(page) ? page : static_cast<float>(m_CurrentPage);
}

void ScrollSnap::OnEndDrag(const PointerEvent& event)
{
    // Read before the base call, which ends the drag.
    const bool wasDragging = IsDragging();
    ScrollView::OnEndDrag(event);
    float page = 0.0f;
    if (!wasDragging || !PagePosition(page)) {
        return;
    }
    const int start = static_cast<int>(std::lround(m_DragStartPage));
    int target = static_cast<int>(std::lround(page));
    const float moved = page - m_DragStartPage;
    // A short swipe still turns the page: with a threshold of 0.2, going from 1 to 1.3 rounds back
    // to 1 but moves on to 2. GoToScreen clamps a target past either end.
    if (target == start && std::fabs(moved) > swipeThreshold) {
        target += moved > 0.0f ? 1 : -1;
    }
    GoToScreen(target);
}

void ScrollSnap::OnUpdate()
{
    if (!m_Moving) {
        return;
    }
    m_MoveTime += Time::UnscaledDeltaTime();
    // A duration of zero or less finishes on the first update.
    const float t = moveDuration > 0.0f ? std::min(m_MoveTime / moveDuration, 1.0f) : 1.0f;
    if (t >= 1.0f) {
        Finish();
        return;
    }
    // Out-quad: quick at first, settling onto the page.
    const float eased = -t * (t - 2.0f);
    // Only the difference from what is already done is applied: for a total of 200, half the time
    // gives 0.75 eased, so 150 in all.
    const float step = m_MoveTotal * eased - m_MoveDone;
    m_MoveDone += step;
    MoveContent({step, 0.0f});
}

void ScrollSnap::Finish()
{
    // The last step lands exactly on the page, whatever the steps before added up to.
    float offset = 0.0f;
    if (OffsetTo(m_TargetPage, offset)) {
        MoveContent({offset, 0.0f});
    }
    m_Moving = false;
    m_CurrentPage = m_TargetPage;
    // Raised last, so a listener that calls GoToScreen starts a new move that is not overwritten
    // here.
    m_OnSelectionChangeEnd.Raise(m_CurrentPage);
}

} // namespace engine

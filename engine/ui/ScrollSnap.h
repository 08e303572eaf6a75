#pragma once

#include "engine/core/Event.h"
#include "engine/ui/ScrollView.h"

namespace engine {

// A horizontal scroll view that comes to rest on whole pages. The pages are the content's
// children, each one viewport wide, side by side from the left; page i shows when the content's
// left edge lies i viewport widths left of the viewport's. A drag that ends moves to the nearest
// page, or to the next one in the drag's direction when the drag went far enough; the message
// "GoToScreen" (an int page index) moves there too. Every move ends with the end-of-change event,
// given the page now selected. Moves run on unscaled time, so a paused game still pages.
class ScrollSnap : public Cloneable<ScrollSnap, ScrollView> {
public:
    ScrollSnap();

    // Starts a move to the page (clamped to the pages there are).
    void GoToScreen(int index);
    // Puts the content on the page at once, without the event: for scene set-up.
    void SetPage(int index);

    int CurrentPage() const { return m_CurrentPage; }
    int PageCount() const;
    bool IsMoving() const { return m_Moving; }

    // Raised at the end of every move with the page now selected.
    Event<int>& OnSelectionChangeEnd() { return m_OnSelectionChangeEnd; }

    // Seconds of unscaled time that a move takes.
    float moveDuration = 0.25f;
    // The fraction of a page width that a drag must cover to turn the page in its direction.
    float swipeThreshold = 0.2f;

    bool OnMessage(std::string_view name, const MessageArg& arg) override;
    void OnBeginDrag(const PointerEvent& event) override;
    void OnEndDrag(const PointerEvent& event) override;

protected:
    // Every frame: advances a move; allocates nothing.
    void OnUpdate() override;

private:
    // Where the content stands, in pages from the first (fractional while between pages).
    bool PagePosition(float& page);
    // The content's offset that shows the page, relative to where it stands now, in viewport units.
    bool OffsetTo(int page, float& offset);
    void Finish();

    int m_CurrentPage = 0;
    int m_TargetPage = 0;
    float m_DragStartPage = 0.0f;
    bool m_Moving = false;
    float m_MoveTime = 0.0f;
    float m_MoveTotal = 0.0f; // offset of the whole move, viewport units
    float m_MoveDone = 0.0f;  // part of it applied so far
    Event<int> m_OnSelectionChangeEnd{"ScrollSnap.OnSelectionChangeEnd"};
};

} // namespace engine

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Rect.h"
#include "engine/core/Ref.h"
#include "engine/ui/LayoutRect.h"

#include <glm/glm.hpp>

namespace engine {

struct PointerEvent;

// A window (the viewport) onto a content rectangle that the pointer drags around. The content
// follows the pointer on the axes that scroll and stops at its edges: content larger than the
// viewport always covers it, smaller content stays inside it. The content is expected to lie below
// the viewport. The drag hooks are virtual so that a snapping scroller can build on them; it calls
// the base first.
class ScrollView : public Cloneable<ScrollView> {
public:
    LayoutRect* GetContent() const { return m_Content.Get(); }
    void SetContent(LayoutRect* content) { m_Content = content; }
    // The viewport rectangle; the scroll view's own one when none is set.
    LayoutRect* GetViewport() const;
    void SetViewport(LayoutRect* viewport) { m_Viewport = viewport; }
    bool IsHorizontal() const { return m_Horizontal; }
    void SetHorizontal(bool horizontal) { m_Horizontal = horizontal; }
    bool IsVertical() const { return m_Vertical; }
    void SetVertical(bool vertical) { m_Vertical = vertical; }

    // Where the content stands, 0 to 1 each way: 0 shows its left (bottom) edge, 1 its right (top)
    // edge; 0 on an axis where the content is not larger than the viewport.
    glm::vec2 GetNormalizedPosition();
    // Moves the content there (on both axes, scrolling or not), and runs the change handlers.
    void SetNormalizedPosition(const glm::vec2& position);
    // Handlers of a moved content, given the new normalised position.
    Event<glm::vec2>& OnValueChanged() { return m_OnValueChanged; }

    bool IsDragging() const { return m_Dragging; }

    // Pointer drags, from the pointer input. The drag begins at the event's press position and
    // follows its position. A disabled scroll view, or one without content, ignores them.
    virtual void OnBeginDrag(const PointerEvent& event);
    virtual void OnDrag(const PointerEvent& event);
    virtual void OnEndDrag(const PointerEvent& event);

    void RemapRefs(const RefRemap& remap) override;

protected:
    // The content's and the viewport's rectangles in the viewport's space; false without content.
    bool Bounds(Rect& view, Rect& content);
    // Moves the content by a vector of the viewport's space.
    void MoveContent(const glm::vec2& offset);

private:
    // The pointer on the plane of the content's parent, in that parent's space.
    bool PointerOnContentParent(const glm::vec2& screenPoint, glm::vec2& point) const;
    // Moves the content back inside its limits on the scrolling axes.
    void Clamp();
    void NotifyIfMoved(const glm::vec2& before);

    Ref<LayoutRect> m_Content;
    Ref<LayoutRect> m_Viewport;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    Event<glm::vec2> m_OnValueChanged{"ScrollView.OnValueChanged"};

    bool m_Dragging = false;
    glm::vec2 m_PointerStart{0.0f};
    glm::vec2 m_ContentStart{0.0f};
};

} // namespace engine

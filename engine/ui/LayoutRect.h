#pragma once

#include "engine/core/Rect.h"
#include "engine/core/Transform.h"

#include <glm/glm.hpp>

#include <array>

namespace engine {

class Canvas;
class Graphic;
class GroupAlpha;
class Mask;

// The transform of a UI element: a rectangle placed inside its parent's rectangle by two anchors,
// a pivot, an anchored position and a size delta, in canvas units.
//
// - The anchors (fractions of the parent's rectangle, 0 to 1 each way) mark a reference rectangle
//   in the parent. Equal anchors mark a point; spread ones stretch the element with its parent.
// - Size = parent size × (anchor max − anchor min) + size delta. Inverted anchors or a large
//   negative size delta give a negative size: such a rectangle is empty and nothing hits it.
// - The pivot (fractions of the element's own rectangle) is the element's origin: its local
//   position, its rotation and its scale are about it.
// - The anchored position is where the pivot lies relative to the point of the reference
//   rectangle that the pivot's fractions pick out.
//
// The anchored position is kept when the parent's rectangle changes, so an element anchored to an
// edge stays at that edge; the local position follows it. A write to the position through the
// transform itself (SetPosition, SetLocalPosition, SetParent keeping the world pose) moves the
// element, and the anchored position is read back from where it now stands. Rectangles under a
// canvas are brought up to date every frame before drawing, and whenever they are read here.
class LayoutRect final : public Cloneable<LayoutRect, Transform> {
public:
    LayoutRect() = default;
    // A copy keeps the layout but not the links to its object's UI components: the copies of those
    // components link themselves when they are created.
    LayoutRect(const LayoutRect& other);

    // Layout ---------------------------------------------------------------------------------------
    glm::vec2 GetAnchorMin() const { return m_AnchorMin; }
    void SetAnchorMin(const glm::vec2& anchor);
    glm::vec2 GetAnchorMax() const { return m_AnchorMax; }
    void SetAnchorMax(const glm::vec2& anchor);
    glm::vec2 GetPivot() const { return m_Pivot; }
    void SetPivot(const glm::vec2& pivot);
    glm::vec2 GetAnchoredPosition() const;
    void SetAnchoredPosition(const glm::vec2& position);
    glm::vec2 GetSizeDelta() const { return m_SizeDelta; }
    void SetSizeDelta(const glm::vec2& size);
    // The lower-left corner relative to the lower-left anchor, and the upper-right corner relative
    // to the upper-right anchor. Setting one keeps the other corner where it is.
    glm::vec2 GetOffsetMin() const;
    void SetOffsetMin(const glm::vec2& offset);
    glm::vec2 GetOffsetMax() const;
    void SetOffsetMax(const glm::vec2& offset);

    // Resolved rectangle ----------------------------------------------------------------------------
    // The rectangle in the element's own space (origin at the pivot), canvas units.
    Rect GetRect() const;
    glm::vec2 GetSize() const;
    // The corners in world space: lower-left, upper-left, upper-right, lower-right. The layout of
    // this element and its ancestors is brought up to date first.
    void GetWorldCorners(std::array<glm::vec3, 4>& corners);
    // The rectangle on the screen, in pixels: the bounding box of the corners as the canvas's
    // camera sees them (world units are pixels on an overlay canvas). False when the element is on
    // no canvas, or its canvas has no camera to see it by.
    bool GetScreenRect(Rect& out);
    // The point of this element's plane under a screen point, in the element's own space, as the
    // canvas's camera sees it. False when the element is on no canvas, its canvas has no camera to
    // see it by, or the pointer ray runs along the plane or meets it behind the camera.
    bool ScreenPointToLocalPoint(const glm::vec2& screenPoint, glm::vec2& localPoint);
    // The root canvas this element lies on (its own, or the one at the top of its ancestors), or
    // null.
    Canvas* GetRootCanvas() const;

    // Brings the local position of this element and its ancestors in line with their layout; returns
    // this element's size.
    glm::vec2 ResolveLayout();

    // The UI layer's own upkeep -------------------------------------------------------------------------
    // Brings the local position in line with the layout for a parent of this size and pivot;
    // returns this element's size.
    glm::vec2 ResolveWithin(const glm::vec2& parentSize, const glm::vec2& parentPivot);
    // The UI components of this object, linked by their creation hooks and unlinked by their
    // destruction hooks, so the raycast and the layout pass need no component search.
    Graphic* LinkedGraphic() const { return m_Graphic; }
    Mask* LinkedMask() const { return m_Mask; }
    GroupAlpha* LinkedGroup() const { return m_Group; }
    Canvas* LinkedCanvas() const { return m_Canvas; }
    void Link(Graphic* graphic) { m_Graphic = graphic; }
    void Link(Mask* mask) { m_Mask = mask; }
    void Link(GroupAlpha* group) { m_Group = group; }
    void Link(Canvas* canvas) { m_Canvas = canvas; }

    // The layout rectangle of an object's parent, or null when the parent has a plain transform.
    LayoutRect* ParentRect() const;
    // The object's layout rectangle, added in place of its plain transform when it has none.
    static LayoutRect* Ensure(SceneObject& object);

private:
    glm::vec2 ParentSize() const;
    glm::vec2 ParentPivot() const;
    // The point of the parent's space that an anchored position of zero puts the pivot on.
    glm::vec2 AnchorReference(const glm::vec2& parentSize, const glm::vec2& parentPivot) const;
    // Takes a move made through the transform into the anchored position.
    void Adopt(const glm::vec2& parentSize, const glm::vec2& parentPivot);
    // Adopts pending moves, runs change, then resolves: every setter goes through here.
    template <class Change>
    void Edit(Change change);

    glm::vec2 m_AnchorMin{0.5f};
    glm::vec2 m_AnchorMax{0.5f};
    glm::vec2 m_Pivot{0.5f};
    glm::vec2 m_AnchoredPosition{0.0f};
    glm::vec2 m_SizeDelta{100.0f};
    // The local x and y that the layout last wrote; any other value was written through the
    // transform.
    glm::vec2 m_ResolvedLocal{0.0f};

    // Raw links are safe here: each is set in its component's creation hook and cleared in its
    // destruction hook, and the engine runs the one only after the other.
    Graphic* m_Graphic = nullptr;
    Mask* m_Mask = nullptr;
    GroupAlpha* m_Group = nullptr;
    Canvas* m_Canvas = nullptr;
};

} // namespace engine

/*
 * Builds canvases, rectangles, images and event systems in one call each, and turns raycast
 * results into names that a test can compare. MakeImage goes through MakeRect, which places the
 * object according to a RectSpec, usually one from Full or Centred. The returned pointers are
 * components of scene objects, and callers destroy the object, not the pointer.
 */
#pragma once

// Small builders for UI test scenes, the way a scene builder lays out a canvas.

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace tesk::test {

// Tests fill this by position, so the order of the fields matters. Size is added to the span
// between the anchors: it is the whole size when they coincide, and zero means the parent's size
// when they run from 0 to 1.
struct RectSpec {
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};
};

// Stretched over the whole parent.
inline RectSpec Full()
{
    return RectSpec{{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
}

// A fixed size, centred on the parent's centre plus an offset.
inline RectSpec Centred(glm::vec2 size, glm::vec2 offset = glm::vec2(0.0f))
{
    return RectSpec{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, offset, size};
}

inline engine::Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0)
{
    engine::SceneObject* object = engine::SceneObject::Create(name);
    auto* canvas = object->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    return canvas;
}

inline engine::LayoutRect* MakeRect(engine::SceneObject* parent, const std::string& name, const RectSpec& spec)
{
    engine::SceneObject* object = engine::SceneObject::Create(name);
    auto* rect = object->AddComponent<engine::LayoutRect>();
    // A null parent leaves the rectangle at the root of the scene.
    if (parent) {
        rect->SetParent(parent->GetTransform(), false);
    }
    rect->SetAnchorMin(spec.anchorMin);
    rect->SetAnchorMax(spec.anchorMax);
    rect->SetPivot(spec.pivot);
    rect->SetSizeDelta(spec.size);
    rect->SetAnchoredPosition(spec.position);
    return rect;
}

inline engine::Image* MakeImage(engine::SceneObject* parent, const std::string& name, const RectSpec& spec)
{
    return MakeRect(parent, name, spec)->GetSceneObject()->AddComponent<engine::Image>();
}

inline engine::EventSystem* MakeEventSystem(const std::string& name = "EventSystem")
{
    return engine::SceneObject::Create(name)->AddComponent<engine::EventSystem>();
}

// The names of the hit objects, front first.
inline std::vector<std::string> HitNames(const std::vector<engine::UiHit>& hits)
{
    std::vector<std::string> names;
    for (const engine::UiHit& hit : hits) {
        // A hit can outlive its object; the placeholder keeps one name per hit, so positions still
        // match.
        const engine::SceneObject* object = hit.object.Get();
        names.push_back(object ? object->GetName() : "<gone>");
    }
    return names;
}

} // namespace tesk::test

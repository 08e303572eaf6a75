#pragma once

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/ScrollSnap.h"

namespace tesk::test {

// A snapping scroller named "Scroller" with a viewport of 200 × 300 units on a canvas of that size,
// and `pages` pages of 200 units side by side in its content. For use inside a scene builder.
inline engine::ScrollSnap* BuildSnapScroller(int pages)
{
    engine::SceneObject* canvasObject = engine::SceneObject::Create("Canvas");
    auto* canvasRect = canvasObject->AddComponent<engine::LayoutRect>();
    canvasRect->SetSizeDelta({200, 300});
    canvasObject->AddComponent<engine::Canvas>();
    engine::SceneObject* scroller = engine::SceneObject::Create("Scroller");
    auto* viewport = scroller->AddComponent<engine::LayoutRect>();
    viewport->SetParent(canvasRect, false);
    viewport->SetSizeDelta({200, 300});
    engine::SceneObject* content = engine::SceneObject::Create("Content");
    auto* contentRect = content->AddComponent<engine::LayoutRect>();
    contentRect->SetParent(viewport, false);
    contentRect->SetAnchorMin({0, 0.5f});
    contentRect->SetAnchorMax({0, 0.5f});
    contentRect->SetPivot({0, 0.5f});
    contentRect->SetSizeDelta({200.0f * static_cast<float>(pages), 300});
    contentRect->SetAnchoredPosition({0, 0});
    for (int i = 0; i < pages; ++i) {
        engine::SceneObject::Create("Page")->AddComponent<engine::LayoutRect>()->SetParent(contentRect, false);
    }
    auto* snap = scroller->AddComponent<engine::ScrollSnap>();
    snap->SetContent(contentRect);
    return snap;
}

} // namespace tesk::test

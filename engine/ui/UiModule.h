#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventSystem.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class Canvas;

// The UI layer's state in one engine: its canvases and event systems, the raycast over them, and
// the layout pass that brings every canvas up to date at the end of each frame, before drawing.
class UiModule : public EngineModule {
public:
    UiModule();
    ~UiModule() override;
    UiModule(const UiModule&) = delete;
    UiModule& operator=(const UiModule&) = delete;

    // The module of the current engine, made at first use.
    static UiModule& Of();

    void Add(Canvas* canvas);
    void Remove(Canvas* canvas);
    void Add(EventSystem* system);
    void Remove(EventSystem* system);
    EventSystem* CurrentEventSystem() const;

    // See EventSystem::RaycastAll.
    void RaycastAll(const glm::vec2& screenPoint, std::vector<UiHit>& out);
    // Places every root canvas and resolves the layout of every rectangle on it, inactive ones
    // included. Runs every frame after the deferred destruction; allocates nothing.
    void UpdateLayout();

private:
    struct Ordered {
        Canvas* canvas;
        size_t index; // in m_Canvases: later-made canvases come first among equals
    };
    // Root canvases that are enabled on active objects, front first.
    void OrderCanvases();

    Engine* m_Engine;
    int m_LayoutSystem = 0;
    std::vector<Ref<Canvas>> m_Canvases;
    std::vector<Ref<EventSystem>> m_EventSystems;
    std::vector<Ordered> m_Order;
};

} // namespace engine

#include "engine/ui/UiModule.h"

#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Mask.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace engine {

namespace {

// Scales below this collapse an element to nothing: it and everything below it are invisible and
// cannot be hit, and dividing by them would overflow.
constexpr float kCollapsed = 1e-12f;

// The transform as a layout rectangle, or null. LayoutRect is final, so comparing the type is the same
// test as a cast, at a fraction of its cost on the raycast's path.
LayoutRect* AsLayoutRect(Transform* transform)
{
    return typeid(*transform) == typeid(LayoutRect) ? static_cast<LayoutRect*>(transform) : nullptr;
}

// One raycast down one root canvas. The ray is carried down the tree in each element's own space,
// so each element costs a subtraction, a rotation when it has one and a division by its scale,
// never a matrix inverse.
class CanvasWalk {
public:
    CanvasWalk(const Ray& worldRay, bool wholeLine, Canvas& canvas, std::vector<UiHit>& out)
        : m_WorldRay(worldRay)
        , m_WholeLine(wholeLine)
        , m_Canvas(canvas)
        , m_Out(out)
    {
    }

    // origin and direction in the space of object; size and pivot of its rectangle (zero for a plain
    // transform).
    void Visit(SceneObject& object, const LayoutRect* rect, const glm::vec3& origin, const glm::vec3& direction,
        const glm::vec2& size, const glm::vec2& pivot)
    {
        if (rect) {
            const GroupAlpha* group = rect->LinkedGroup();
            if (group && group->IsEnabled() && !group->GetBlocksRaycasts()) {
                return;
            }
            const Mask* mask = rect->LinkedMask();
            const bool clips = mask && mask->IsEnabled();
            Graphic* graphic = rect->LinkedGraphic();
            const bool target = graphic && graphic->IsEnabled() && graphic->IsRaycastTarget();
            if (clips || target) {
                float t = 0.0f;
                const bool inside = Meets(origin, direction, size, pivot, t);
                if (clips && !inside) {
                    return;
                }
                if (target) {
                    const int depth = m_Depth++;
                    if (inside) {
                        UiHit& hit = m_Out.emplace_back();
                        hit.object = &object;
                        hit.graphic = graphic;
                        hit.canvas = &m_Canvas;
                        hit.worldPosition = m_WorldRay.GetPoint(t);
                        hit.distance = t;
                        hit.sortingOrder = m_Canvas.GetSortingOrder();
                        hit.depth = depth;
                    }
                }
            }
        }
        const glm::vec2 parentSize = rect ? size : glm::vec2(0.0f);
        const glm::vec2 parentPivot = rect ? pivot : glm::vec2(0.0f);
        for (SceneObject* child : object.Children()) {
            if (!child->IsActiveInHierarchy()) {
                continue;
            }
            Transform* transform = child->GetTransform();
            LayoutRect* childRect = AsLayoutRect(transform);
            glm::vec2 childSize(0.0f);
            glm::vec2 childPivot(0.0f);
            if (childRect) {
                childSize = childRect->ResolveWithin(parentSize, parentPivot);
                childPivot = childRect->GetPivot();
            }
            const glm::vec3& scale = transform->GetLocalScale();
            if (std::abs(scale.x) < kCollapsed || std::abs(scale.y) < kCollapsed) {
                continue;
            }
            // A flat element squashed to no depth is still a flat element: its z scale is left out.
            const glm::vec3 divisor(scale.x, scale.y, std::abs(scale.z) < kCollapsed ? 1.0f : scale.z);
            glm::vec3 childOrigin = origin - transform->GetLocalPosition();
            glm::vec3 childDirection = direction;
            const glm::quat& rotation = transform->GetLocalRotation();
            if (rotation.w != 1.0f) {
                const glm::quat inverse = glm::conjugate(rotation);
                childOrigin = inverse * childOrigin;
                childDirection = inverse * childDirection;
            }
            Visit(*child, childRect, childOrigin / divisor, childDirection / divisor, childSize, childPivot);
        }
    }

private:
    // Whether the ray meets the element's plane (z = 0 in its space) inside its rectangle.
    bool Meets(const glm::vec3& origin, const glm::vec3& direction, const glm::vec2& size, const glm::vec2& pivot,
        float& t) const
    {
        if (std::abs(direction.z) < kCollapsed) {
            return false;
        }
        t = -origin.z / direction.z;
        if (!m_WholeLine && t < 0.0f) {
            return false;
        }
        const glm::vec2 point = glm::vec2(origin) + t * glm::vec2(direction);
        const Rect area{-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        return area.Contains(point);
    }

    const Ray& m_WorldRay;
    bool m_WholeLine;
    Canvas& m_Canvas;
    std::vector<UiHit>& m_Out;
    int m_Depth = 0;
};

void ResolveTree(const SceneObject& object, const glm::vec2& size, const glm::vec2& pivot)
{
    for (SceneObject* child : object.Children()) {
        if (LayoutRect* rect = AsLayoutRect(child->GetTransform())) {
            const glm::vec2 childSize = rect->ResolveWithin(size, pivot);
            ResolveTree(*child, childSize, rect->GetPivot());
        } else {
            ResolveTree(*child, glm::vec2(0.0f), glm::vec2(0.0f));
        }
    }
}

} // namespace

UiModule::UiModule()
    : m_Engine(&Engine::Get())
{
    m_LayoutSystem = m_Engine->AddSystem(Phase::Derived, [this] { UpdateLayout(); }, "UI layout");
}

UiModule::~UiModule()
{
    m_Engine->RemoveSystem(m_LayoutSystem);
}

UiModule& UiModule::Of()
{
    return Engine::Get().GetModule<UiModule>();
}

void UiModule::Add(Canvas* canvas)
{
    m_Canvases.push_back(canvas);
}

void UiModule::Remove(Canvas* canvas)
{
    std::erase(m_Canvases, Ref<Canvas>(canvas));
}

void UiModule::Add(EventSystem* system)
{
    m_EventSystems.push_back(system);
}

void UiModule::Remove(EventSystem* system)
{
    std::erase(m_EventSystems, Ref<EventSystem>(system));
}

EventSystem* UiModule::CurrentEventSystem() const
{
    for (const Ref<EventSystem>& ref : m_EventSystems) {
        EventSystem* system = ref.Get();
        if (system && system->IsActiveAndEnabled()) {
            return system;
        }
    }
    return nullptr;
}

void UiModule::OrderCanvases()
{
    m_Order.clear();
    for (size_t i = 0; i < m_Canvases.size(); ++i) {
        Canvas* canvas = m_Canvases[i].Get();
        if (canvas && canvas->IsActiveAndEnabled() && canvas->IsRootCanvas()) {
            m_Order.push_back({canvas, i});
        }
    }
    std::sort(m_Order.begin(), m_Order.end(), [](const Ordered& a, const Ordered& b) {
        const Camera* cameraA = a.canvas->GetEventCamera();
        const Camera* cameraB = b.canvas->GetEventCamera();
        // Overlays are drawn over everything that cameras draw.
        if ((cameraA == nullptr) != (cameraB == nullptr)) {
            return cameraA == nullptr;
        }
        if (cameraA && cameraA->GetDepth() != cameraB->GetDepth()) {
            return cameraA->GetDepth() > cameraB->GetDepth();
        }
        if (a.canvas->GetSortingOrder() != b.canvas->GetSortingOrder()) {
            return a.canvas->GetSortingOrder() > b.canvas->GetSortingOrder();
        }
        return a.index > b.index;
    });
}

void UiModule::RaycastAll(const glm::vec2& screenPoint, std::vector<UiHit>& out)
{
    out.clear();
    OrderCanvases();
    const ScreenState& screen = m_Engine->GetScreen();
    const Rect screenRect{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    for (const Ordered& entry : m_Order) {
        Canvas& canvas = *entry.canvas;
        canvas.UpdatePlacement();
        LayoutRect* root = canvas.GetLayoutRect();
        if (!root) {
            continue;
        }
        const Camera* camera = canvas.GetEventCamera();
        Ray ray;
        bool wholeLine = false;
        if (camera) {
            if (!camera->IsActiveAndEnabled() || !camera->PixelRect().Contains(screenPoint)) {
                continue;
            }
            ray = camera->ScreenPointToRay(screenPoint);
        } else {
            if (canvas.GetRenderMode() == RenderMode::WorldSpace || !screenRect.Contains(screenPoint)) {
                continue;
            }
            // Overlay world units are pixels: the pointer is a line straight into the screen.
            ray.origin = glm::vec3(screenPoint, 0.0f);
            ray.direction = glm::vec3(0.0f, 0.0f, 1.0f);
            wholeLine = true;
        }
        const glm::vec3 scale = root->GetLossyScale();
        if (std::abs(scale.x) < kCollapsed || std::abs(scale.y) < kCollapsed || std::abs(scale.z) < kCollapsed) {
            continue;
        }
        const glm::mat4 toRoot = root->WorldToLocalMatrix();
        const glm::vec3 origin(toRoot * glm::vec4(ray.origin, 1.0f));
        const glm::vec3 direction(toRoot * glm::vec4(ray.direction, 0.0f));
        const size_t first = out.size();
        CanvasWalk walk(ray, wholeLine, canvas, out);
        walk.Visit(*canvas.GetSceneObject(), root, origin, direction, root->GetSize(), root->GetPivot());
        // The walk lists in drawing order; front to back is the reverse.
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
    }
}

void UiModule::UpdateLayout()
{
    for (const Ref<Canvas>& ref : m_Canvases) {
        Canvas* canvas = ref.Get();
        if (!canvas || !canvas->IsRootCanvas()) {
            continue;
        }
        canvas->UpdatePlacement();
        if (LayoutRect* root = canvas->GetLayoutRect()) {
            ResolveTree(*canvas->GetSceneObject(), root->ResolveLayout(), root->GetPivot());
        }
    }
}

} // namespace engine

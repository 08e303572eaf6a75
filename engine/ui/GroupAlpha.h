#pragma once

#include "engine/core/Component.h"

namespace engine {

class SceneObject;

// Settings for a whole UI subtree: its alpha multiplies into every graphic on its object and below
// it, and it can switch off interaction and pointer rays for all of them. Only enabled groups count.
class GroupAlpha : public Cloneable<GroupAlpha> {
public:
    float GetAlpha() const { return m_Alpha; }
    // Kept within 0 to 1 (a curve that overshoots cannot make a subtree more than opaque).
    void SetAlpha(float alpha);
    // Buttons, sliders and scroll views below react to the pointer.
    bool IsInteractable() const { return m_Interactable; }
    void SetInteractable(bool interactable) { m_Interactable = interactable; }
    // Graphics below receive pointer rays; when off, rays pass through the whole subtree to
    // whatever lies behind it.
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    void SetBlocksRaycasts(bool blocks) { m_BlocksRaycasts = blocks; }

    // The product of the alphas of the groups on the object and its ancestors.
    static float AlphaAt(const SceneObject& object);
    // Whether every group on the object and its ancestors is interactable.
    static bool InteractionAllowedAt(const SceneObject& object);
    // Whether every group on the object and its ancestors lets graphics receive rays.
    static bool RaycastsAllowedAt(const SceneObject& object);

    // Runs when the group is added or first active: gives the object a layout rectangle (in place of
    // its plain transform) and links the group to it.
    void OnCreate() override;
    // Runs when the group goes: unlinks it.
    void OnDestroy() override;

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
};

} // namespace engine

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>

namespace engine {
class Camera;
class Image;
} // namespace engine

// A hand picture on the UI. Its image is hidden when the component starts; the message
// "RefreshHandPosition" (from an animation event or any other binding by name) puts the object under
// the pointer on the plane of the framework's top UI camera.
class HandCursor : public engine::Cloneable<HandCursor> {
public:
    // Scene set-up. The sprites and the flag are kept with the scene; no behaviour here reads them.
    void SetHandImage(engine::Image* image);
    void SetSprites(std::string normalHand, std::string pressHand)
    {
        m_NormalHand = std::move(normalHand);
        m_PressHand = std::move(pressHand);
    }
    void SetShowOnPressOnly(bool showOnPressOnly) { m_ShowOnPressOnly = showOnPressOnly; }

    bool OnMessage(std::string_view name, const engine::MessageArg& arg) override;
    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // Once before the first frame: the hand image's object goes inactive.
    void OnStart() override;

private:
    // The camera taken on first use, and again only once the kept one is gone.
    engine::Camera* m_UICamera();
    void RefreshHandPosition();

    engine::Ref<engine::Camera> uiCamera;
    engine::Ref<engine::Image> m_HandImage;
    std::string m_NormalHand;
    std::string m_PressHand;
    bool m_ShowOnPressOnly = false;
};

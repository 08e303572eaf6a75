#pragma once

#include "tesk/view/core/Controller.h"

#include <string>

// The sample's top screen, the main screen after start-up: opens the popups, the clip-transition
// screen and the select screen on top of itself, and logs its callbacks.
class DTopController : public engine::Cloneable<DTopController, Tesk::View::Controller> {
public:
    static constexpr const char* SCENE_NAME = "DTop";

    std::string SceneName() const override { return SCENE_NAME; }
    void OnActive(const std::any& data) override;
    void OnShown() override;
    void OnHidden() override;
    void OnReFocus() override;

    // Button handlers ---------------------------------------------------------------------------
    // Two popups, "Popup1" and "Popup2" above it.
    void OnButtonTap();
    void OnLegacyButtonTap();
    void OnSelectTap();
};

#pragma once

#include "tesk/view/core/Controller.h"

#include <string>

// A full-screen screen that slides in from the right (so it can also be swiped away): replaces
// every screen by the game sample, or opens the popups.
class DSelectController : public engine::Cloneable<DSelectController, Tesk::View::Controller> {
public:
    static constexpr const char* DSELECT_SCENE_NAME = "DSelect";

    std::string SceneName() const override { return DSELECT_SCENE_NAME; }
    void OnActive(const std::any& data) override;
    void OnShown() override;
    void OnHidden() override;

    // Button handlers ---------------------------------------------------------------------------
    // The game sample replaces all screens.
    void OnGameButtonTap();
    void OnPopupButtonTap();
};

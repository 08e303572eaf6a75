#pragma once

#include "tesk/view/core/Controller.h"

#include "engine/core/Routine.h"

#include <string>

// The game sample, a main screen with its own 3D camera and a cube to turn by dragging (DTouch):
// opens the popups, or shows the loading screen for a second and goes back to the top screen.
class DGameController : public engine::Cloneable<DGameController, Tesk::View::Controller> {
public:
    static constexpr const char* SCENE_NAME = "DGame";
    // Game time the loading screen shows before the way back to the top screen.
    static constexpr float kLoadingSeconds = 1.0f;

    std::string SceneName() const override { return SCENE_NAME; }
    void OnActive(const std::any& data) override;
    void OnShown() override;
    void OnHidden() override;

    // Button handlers ---------------------------------------------------------------------------
    void OnPopupButtonTap();
    // Starts LoadingToTop.
    void OnButtonTap();

private:
    engine::Routine LoadingToTop();
};

#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Slider.h"

// The sample's start-up, in its start scene (not a screen): fills the loading bar during the first
// second of game time, then loads the loading screen and replaces the start scene by the top screen.
class DMain : public engine::Cloneable<DMain> {
public:
    // Game time before the sample moves on to its top screen.
    static constexpr float kStartSeconds = 1.0f;

    // Scene set-up: the start-up progress bar.
    void SetLoadingSlider(engine::Slider* slider) { m_LoadingSlider = slider; }

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // Runs when the start scene is built, before it is reported loaded: brings up the screen
    // framework, whose manager object then puts the start scene's canvas on its UI camera.
    void OnCreate() override;
    // Runs once before the first frame step: the start-up routine.
    void OnStart() override;
    // Every frame: the bar shows the game time of the first second.
    void OnUpdate() override;

private:
    engine::Routine StartUp();

    engine::Ref<engine::Slider> m_LoadingSlider;
};

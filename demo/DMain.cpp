/*
 * Brings up the screen manager, drives the start-up bar and, after a fixed wait, hands over to the
 * top screen. Creation, start and update share only the slider reference, which may be empty.
 */
#include "demo/DMain.h"

#include "demo/DLoadingController.h"
#include "demo/DTopController.h"

#include "tesk/view/core/Manager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Slider.h"

#include <algorithm>

void DMain::RemapRefs(const engine::RefRemap& remap)
{
    remap.Remap(m_LoadingSlider);
}

void DMain::OnCreate()
{
    Tesk::View::Manager::Object();
}

void DMain::OnStart()
{
    if (!m_LoadingSlider) {
        // The start-up still goes on: only the bar is missing.
        engine::Log::Format("{0}: DMain.m_LoadingSlider: no slider set, the start-up bar stays empty",
            GetSceneObject()->GetScene().GetName());
    }
    StartRoutine(StartUp());
}

void DMain::OnUpdate()
{
    if (engine::Slider* slider = m_LoadingSlider.Get()) {
        // Clamped because game time runs on past one second.
        slider->SetNormalizedValue(std::clamp(engine::Time::GameTime(), 0.0f, 1.0f));
    }
}

engine::Routine DMain::StartUp()
{
    co_await engine::WaitSeconds{kStartSeconds};
    // Named before the first Load, so the loading screen is known from then on.
    Tesk::View::Manager::SetLoadingSceneName(DLoadingController::SCENE_NAME);
    Tesk::View::Manager::Load(DTopController::SCENE_NAME);
}

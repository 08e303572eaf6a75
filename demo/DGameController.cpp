/*
 * Logs the game screen's callbacks and answers its two buttons. One opens the popups; the other
 * starts a routine that shows the loading screen, waits, hides it and loads the top screen.
 */
#include "demo/DGameController.h"

#include "demo/DPopupController.h"
#include "demo/DTopController.h"

#include "engine/core/Log.h"

void DGameController::OnActive(const std::any&)
{
    engine::Log::Write(SceneName() + " OnActive");
}

void DGameController::OnShown()
{
    engine::Log::Write(SceneName() + " OnShown");
}

void DGameController::OnHidden()
{
    engine::Log::Write(SceneName() + " OnHidden");
}

void DGameController::OnPopupButtonTap()
{
    DPopupController::OpenTwoPopups();
}

void DGameController::OnButtonTap()
{
    StartRoutine(LoadingToTop());
}

engine::Routine DGameController::LoadingToTop()
{
    Tesk::View::Manager::LoadingAnimation(true, {});
    // Suspends only this routine, so frames keep running meanwhile.
    co_await engine::WaitSeconds{kLoadingSeconds};
    Tesk::View::Manager::LoadingAnimation(false, {});
    Tesk::View::Manager::Load(DTopController::SCENE_NAME);
}

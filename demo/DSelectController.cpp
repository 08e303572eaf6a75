/*
 * Logs the select screen's callbacks and forwards its two buttons: one loads the game scene
 * through the screen manager, the other leaves both popups to DPopupController's shared helper.
 */
#include "demo/DSelectController.h"

#include "demo/DGameController.h"
#include "demo/DPopupController.h"

#include "engine/core/Log.h"

void DSelectController::OnActive(const std::any&)
{
    engine::Log::Write(SceneName() + " OnActive");
}

void DSelectController::OnShown()
{
    engine::Log::Write(SceneName() + " OnShown");
}

void DSelectController::OnHidden()
{
    engine::Log::Write(SceneName() + " OnHidden");
}

void DSelectController::OnGameButtonTap()
{
    Tesk::View::Manager::Load(DGameController::SCENE_NAME);
}

void DSelectController::OnPopupButtonTap()
{
    DPopupController::OpenTwoPopups();
}

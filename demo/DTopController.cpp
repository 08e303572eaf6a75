/*
 * Logs the top screen's callbacks and opens other screens from its buttons. The handlers go
 * through Add, directly or by DPopupController's helper, and not through Load, so this screen
 * stays in the stack below what it opens.
 */
#include "demo/DTopController.h"

#include "demo/DPopupController.h"
#include "demo/DLegacyController.h"
#include "demo/DSelectController.h"

#include "engine/core/Log.h"

void DTopController::OnActive(const std::any&)
{
    engine::Log::Write(SceneName() + " OnActive");
}

void DTopController::OnShown()
{
    engine::Log::Write(SceneName() + " OnShown");
}

void DTopController::OnHidden()
{
    engine::Log::Write(SceneName() + " OnHidden");
}

void DTopController::OnReFocus()
{
    engine::Log::Write(SceneName() + " OnReFocus");
}

void DTopController::OnButtonTap()
{
    DPopupController::OpenTwoPopups();
}

void DTopController::OnLegacyButtonTap()
{
    Tesk::View::Manager::Add(DLegacyController::DLEGACY_SCENE_NAME);
}

void DTopController::OnSelectTap()
{
    Tesk::View::Manager::Add(DSelectController::DSELECT_SCENE_NAME);
}

/*
 * Writes one fixed line to the log for each callback of the clip screen and ignores the data
 * passed in.
 */
#include "demo/DLegacyController.h"

#include "engine/core/Log.h"

void DLegacyController::OnActive(const std::any&)
{
    engine::Log::Write("DLegacy OnActive");
}

void DLegacyController::OnShown()
{
    engine::Log::Write("DLegacy OnShown");
}

void DLegacyController::OnHidden()
{
    engine::Log::Write("DLegacy OnHidden");
}

void DLegacyController::OnReFocus()
{
    engine::Log::Write("DLegacy OnReFocus");
}

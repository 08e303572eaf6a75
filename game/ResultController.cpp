/*
 * Plays the reveal of the result screen as one coroutine and leaves it through the next button.
 * Activate sets the caption at once, then waits out the delay and the picture's scale tween in
 * turn. The button's fade is started last and not awaited, so the coroutine ends while it still
 * runs.
 */
#include "game/ResultController.h"

#include "game/GamePlayController.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/TextLabel.h"

void ResultController::OnActive(const std::any& data)
{
    Activate(data);
}

engine::Task ResultController::Activate(std::any data)
{
    Controller::OnActive(data);
    // The pointer form of any_cast yields null for an empty or differently typed payload instead
    // of throwing.
    const int* number = std::any_cast<int>(&data);
    if (!number) {
        // Only the gameplay screen opens this screen, always with the level number.
        engine::Log::Write("Result: opened without a level number; the caption shows 0");
    }
    if (engine::TextLabel* text = m_TextLevel.Get()) {
        text->SetText(engine::Format(LEVEL, number ? *number : 0));
    }
    co_await engine::Delay(1000);
    co_await engine::Tweens::Scale(m_ImageComplete.Get(), glm::vec3(1.0f), 0.5f).SetEase(engine::Ease::OutBack);
    engine::Tweens::Fade(m_ButtonNext.Get(), 1.0f, 1.0f);
}

void ResultController::OnClickNext()
{
    Tesk::View::Manager::Load(GamePlayController::GAMEPLAY_SCENE_NAME, {});
}

void ResultController::RemapRefs(const engine::RefRemap& remap)
{
    Controller::RemapRefs(remap);
    remap.Remap(m_ImageComplete);
    remap.Remap(m_ButtonNext);
    remap.Remap(m_TextLevel);
}

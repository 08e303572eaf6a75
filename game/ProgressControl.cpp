/*
 * Drives the progress bar through tweens: the caption changes at once, the fill and fade follow
 * over time.
 */
#include "game/ProgressControl.h"

#include "engine/tween/Tween.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>

void ProgressControl::OnCreate()
{
    canvasGroup = GetComponent<engine::GroupAlpha>();
}

void ProgressControl::OnProcess(const std::string& value, float percent, Tesk::View::Manager::Callback callback)
{
    if (engine::TextLabel* text = m_Text.Get()) {
        text->SetText(value);
    }
    engine::Image* image = m_ProgressImage.Get();
    if (!image) {
        // Without an image there is no fill to finish, so callback never runs.
        return;
    }
    const float target = std::clamp(percent, 0.0f, 1.0f);
    engine::Ref<engine::Image> ref = image;
    engine::Tweens::Fill(image, target, 0.5f).OnComplete([ref, callback = std::move(callback)] {
        engine::Image* filled = ref.Get();
        // Fills may overlap, so the image's actual amount is tested rather than this call's
        // target. The exact comparison works because a full target is clamped to precisely 1.
        if (filled && filled->GetFillAmount() == 1.0f && callback) {
            callback();
        }
    });
}

void ProgressControl::Show()
{
    engine::Tweens::Fade(canvasGroup.Get(), 1.0f, 0.25f);
}

void ProgressControl::Hide()
{
    engine::Tweens::Fade(canvasGroup.Get(), 0.0f, 0.25f);
}

void ProgressControl::Setup(const std::string& text)
{
    if (engine::TextLabel* label = m_Text.Get()) {
        label->SetText(text);
    }
}

void ProgressControl::RemapRefs(const engine::RefRemap& remap)
{
    remap.Remap(m_ProgressImage);
    remap.Remap(m_Text);
    remap.Remap(canvasGroup);
}

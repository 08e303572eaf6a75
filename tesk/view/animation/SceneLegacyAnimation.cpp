/*
 * Hands a screen's transitions to an UnscaledLegacyAnimation on the same object. OnCreate finds or
 * adds that player and sets both clips' speeds, so the clip names must be set before it. Show and
 * Hide play a clip with a callback that leads back through OnAnimationEnd to OnShown or OnHidden.
 * When HasClip finds no player or no clip, the transition ends at once instead.
 */
#include "tesk/view/animation/SceneLegacyAnimation.h"

#include "tesk/view/animation/UnscaledLegacyAnimation.h"
#include "tesk/view/core/Manager.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace Tesk::View {

void SceneLegacyAnimation::OnCreate()
{
    if (!engine::Application::IsPlaying()) {
        return;
    }
    auto* player = GetComponent<UnscaledLegacyAnimation>();
    if (!player) {
        player = GetSceneObject()->AddComponent<UnscaledLegacyAnimation>();
    }
    m_Animation = player;
    player->SetDuration(m_ShowAnimName, Manager::SceneAnimationDuration());
    player->SetDuration(m_HideAnimName, Manager::SceneAnimationDuration());
}

void SceneLegacyAnimation::HideBeforeShowing()
{
    // Outside play OnCreate sets no player, so there is nothing to pose.
    if (UnscaledLegacyAnimation* player = m_Animation.Get()) {
        player->PauseAtBeginning(m_ShowAnimName);
    }
}

bool SceneLegacyAnimation::HasClip(const std::string& name)
{
    // Both components are needed: one advances the clip, while the clip player holds its state.
    const engine::ClipPlayer* clips = GetComponent<engine::ClipPlayer>();
    if (m_Animation.Get() && clips && clips->GetState(name)) {
        return true;
    }
    // Nothing would end the transition: it ends at once, so the screen never stays locked.
    engine::Log::Format("SceneLegacyAnimation: '{0}' has no clip named \"{1}\"; the transition ends at once",
        GetSceneObject()->GetName(), name);
    return false;
}

void SceneLegacyAnimation::Show()
{
    if (!HasClip(m_ShowAnimName)) {
        OnShown();
        return;
    }
    m_Animation->Play(m_ShowAnimName, EndCallback());
}

void SceneLegacyAnimation::Hide()
{
    if (!HasClip(m_HideAnimName)) {
        OnHidden();
        return;
    }
    m_Animation->Play(m_HideAnimName, EndCallback());
}

UnscaledLegacyAnimation::OnAnimationEndDelegate SceneLegacyAnimation::EndCallback()
{
    // The clip player may outlive this component (removed alone): the callback checks first.
    const engine::Ref<SceneLegacyAnimation> self(this);
    return [self](const std::string& clip) {
        if (SceneLegacyAnimation* animation = self.Get()) {
            animation->OnAnimationEnd(clip);
        }
    };
}

void SceneLegacyAnimation::OnAnimationEnd(const std::string& clipName)
{
    // The name alone tells a show's end from a hide's, so the two clip names must differ.
    if (clipName == m_ShowAnimName) {
        OnShown();
    } else if (clipName == m_HideAnimName) {
        OnHidden();
    }
}

void SceneLegacyAnimation::RemapRefs(const engine::RefRemap& remap)
{
    SceneAnimation::RemapRefs(remap);
    remap.Remap(m_Animation);
}

} // namespace Tesk::View

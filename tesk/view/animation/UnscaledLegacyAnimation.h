#pragma once

#include "engine/anim/ClipPlayer.h"
#include "engine/core/Component.h"

#include <functional>
#include <string>

namespace Tesk::View {

// Plays one named clip of the clip player on its object by hand, on real time, so clips keep their
// pace whatever the game's time scale; calls back one step after the clip has shown its last pose.
class UnscaledLegacyAnimation : public engine::Cloneable<UnscaledLegacyAnimation> {
public:
    using OnAnimationEndDelegate = std::function<void(const std::string& clipName)>;

    // Plays clip from its start; an earlier clip's callback that has not come yet is dropped.
    void Play(const std::string& clip, OnAnimationEndDelegate onAnimationEnd);
    // Stretches the named clip to last duration seconds; 0 or less changes nothing.
    void SetDuration(const std::string& animationName, float duration);
    // Poses the object at the first frame of the named clip without playing it.
    void PauseAtBeginning(const std::string& animationName);
    const std::string& currentClipName() const { return m_CurrClipName; }

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // Per-frame step while the application is playing.
    void OnUpdate() override;

private:
    void AnimationUpdate();
    engine::ClipPlayer* Animation();
    engine::ClipState* CurrentState();

    OnAnimationEndDelegate m_OnAnimationEnd;
    float m_TimeAtLastFrame = 0.0f;
    float m_AccumTime = 0.0f;
    engine::ClipStateRef m_CurrState;
    bool m_IsPlayingLegacyAnim = false;
    bool m_IsEndAnim = false;
    std::string m_CurrClipName;
    engine::Ref<engine::ClipPlayer> m_Animation;
};

} // namespace Tesk::View

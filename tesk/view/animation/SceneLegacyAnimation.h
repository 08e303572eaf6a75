#pragma once

#include "tesk/view/animation/SceneAnimation.h"

#include <functional>
#include <string>

namespace Tesk::View {

class UnscaledLegacyAnimation;

// A transition authored as two clips of the clip player on the same object, "Show" and "Hide" by
// default, both stretched to the screen stack's transition duration and played on real time. The
// first frame of the show clip is the hidden pose.
class SceneLegacyAnimation : public engine::Cloneable<SceneLegacyAnimation, SceneAnimation> {
public:
    void HideBeforeShowing() override;
    void Show() override;
    void Hide() override;

    void SetClipNames(std::string show, std::string hide)
    {
        m_ShowAnimName = std::move(show);
        m_HideAnimName = std::move(hide);
    }

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // At creation: takes (or adds) the real-time clip player and stretches both clips.
    void OnCreate() override;

    std::string m_ShowAnimName = "Show";
    std::string m_HideAnimName = "Hide";

private:
    std::function<void(const std::string&)> EndCallback();
    bool HasClip(const std::string& name);
    void OnAnimationEnd(const std::string& clipName);

    engine::Ref<UnscaledLegacyAnimation> m_Animation;
};

} // namespace Tesk::View

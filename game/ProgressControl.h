#pragma once

#include "tesk/view/core/Manager.h"

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <string>

namespace engine {
class GroupAlpha;
class Image;
class TextLabel;
} // namespace engine

// The progress bar of the gameplay screen: a caption "k/N", a filled image and a group alpha.
class ProgressControl : public engine::Cloneable<ProgressControl> {
public:
    // Scene-supplied.
    engine::Ref<engine::Image> m_ProgressImage;
    engine::Ref<engine::TextLabel> m_Text;
    // Found on the bar's own object at creation.
    engine::Ref<engine::GroupAlpha> canvasGroup;

    // Sets the caption at once and fills the image to percent (limited to 0..1) in 0.5 s; when that
    // fill ends with the image exactly full, callback runs. Fills are not serialised.
    void OnProcess(const std::string& value, float percent, Tesk::View::Manager::Callback callback = {});
    void Show();
    void Hide();
    void Setup(const std::string& text);

    void RemapRefs(const engine::RefRemap& remap) override;

protected:
    // Runs when the bar is created with its scene: finds its group alpha.
    void OnCreate() override;
};

#pragma once

#include "tesk/view/core/Controller.h"

#include "engine/core/Ref.h"
#include "engine/tasks/Task.h"

#include <string>

namespace engine {
class GroupAlpha;
class TextLabel;
class Transform;
} // namespace engine

// The result screen over the finished gameplay screen: "Level {0}", the completion picture pops,
// the next button fades in and loads the gameplay screen again.
class ResultController : public engine::Cloneable<ResultController, Tesk::View::Controller> {
public:
    static constexpr const char* RESULT_SCENE_NAME = "Result";
    static constexpr const char* LEVEL = "Level {0}";

    std::string SceneName() const override { return RESULT_SCENE_NAME; }
    // data: the completed level number counted from 1.
    void OnActive(const std::any& data) override;
    void OnClickNext();

    void RemapRefs(const engine::RefRemap& remap) override;

    // Scene-supplied.
    engine::Ref<engine::Transform> m_ImageComplete;
    engine::Ref<engine::GroupAlpha> m_ButtonNext;
    engine::Ref<engine::TextLabel> m_TextLevel;

private:
    engine::Task Activate(std::any data);
};

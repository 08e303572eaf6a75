#pragma once

#include "tesk/view/core/Controller.h"

#include <string>

// A screen whose show and hide are clips ("Show" and "Hide") of a clip player, played by the
// framework's clip transition; logs fixed texts.
class DLegacyController : public engine::Cloneable<DLegacyController, Tesk::View::Controller> {
public:
    static constexpr const char* DLEGACY_SCENE_NAME = "DLegacy";

    std::string SceneName() const override { return DLEGACY_SCENE_NAME; }
    void OnActive(const std::any& data) override;
    void OnShown() override;
    void OnHidden() override;
    void OnReFocus() override;
};

#pragma once

#include "tesk/view/core/Controller.h"

#include <string>

// The empty screen that new screens start from: copy it, give the copy its own class name, scene
// name constant and scene, and override the callbacks it needs.
class TemplateController : public engine::Cloneable<TemplateController, Tesk::View::Controller> {
public:
    static constexpr const char* TEMPLATE_SCENE_NAME = "Template";

    std::string SceneName() const override { return TEMPLATE_SCENE_NAME; }
};

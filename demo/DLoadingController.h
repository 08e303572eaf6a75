#pragma once

#include "tesk/view/core/Controller.h"

#include <string>

// The loading screen: the screen stack keeps it hidden outside the stack and shows it on request.
// It has no behaviour of its own.
class DLoadingController : public engine::Cloneable<DLoadingController, Tesk::View::Controller> {
public:
    static constexpr const char* SCENE_NAME = "DLoading";

    std::string SceneName() const override { return SCENE_NAME; }
};

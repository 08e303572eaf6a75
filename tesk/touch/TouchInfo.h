#pragma once

#include <glm/glm.hpp>

namespace Tesk::Touch {

// One pointer sample: the frame's unscaled time and the pointer position in screen pixels.
class TouchInfo {
public:
    TouchInfo(float time, glm::vec2 point)
        : time(time)
        , point(point)
    {
    }

    // A sample of the pointer now.
    static TouchInfo CurrentTouch();

    float time;
    glm::vec2 point;
};

} // namespace Tesk::Touch

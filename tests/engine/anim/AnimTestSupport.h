#pragma once

#include "engine/anim/AnimationClip.h"
#include "tests/support/TempResources.h"

#include <memory>
#include <string>

namespace tesk::test {

// A clip of one linear curve from (0, from) to (length, to).
inline std::shared_ptr<const engine::AnimationClip> LinearClip(std::string name, std::string property, float from,
    float to, float length = 1.0f, engine::WrapMode wrap = engine::WrapMode::Once, std::string path = {})
{
    engine::AnimationClip clip(std::move(name));
    clip.SetWrapMode(wrap);
    clip.AddCurve(std::move(path), std::move(property), engine::AnimationCurve::Linear(0.0f, from, length, to));
    return std::make_shared<const engine::AnimationClip>(std::move(clip));
}

} // namespace tesk::test

#pragma once

#include "engine/anim/AnimationClip.h"
#include "engine/core/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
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

// A resources folder of its own for one test: files written into it, the previous root restored
// at the end.
class TempResources {
public:
    TempResources()
        : m_Previous(engine::Resources::Root())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tesk-anim-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        m_Path = pattern;
        engine::Resources::SetRoot(m_Path);
    }
    ~TempResources()
    {
        engine::Resources::SetRoot(m_Previous);
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    TempResources(const TempResources&) = delete;
    TempResources& operator=(const TempResources&) = delete;

    // Writes resources/<path>.json.
    void Write(const std::string& path, const std::string& text) const
    {
        const std::filesystem::path file = m_Path / (path + ".json");
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

private:
    std::filesystem::path m_Previous;
    std::filesystem::path m_Path;
};

} // namespace tesk::test

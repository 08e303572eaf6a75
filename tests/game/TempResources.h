#pragma once

#include "engine/core/Resources.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace game::test {

// A resources folder of the test's own, made from a copy of the game's data; the engine reads
// from it until this goes.
class TempResources {
public:
    explicit TempResources(const std::string& name)
        : m_Previous(engine::Resources::Root())
        , m_Root(std::filesystem::temp_directory_path() / ("tesk-game-" + name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        for (const char* folder : {"Sticker", "Shadow", "Pieces", "Anim"}) {
            std::filesystem::copy(m_Previous / folder, m_Root / folder, std::filesystem::copy_options::recursive);
        }
        std::filesystem::create_directories(m_Root / "Level");
        engine::Resources::SetRoot(m_Root);
    }
    ~TempResources()
    {
        engine::Resources::SetRoot(m_Previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }
    TempResources(const TempResources&) = delete;
    TempResources& operator=(const TempResources&) = delete;

    void Write(const std::string& path, const std::string& text) const
    {
        const std::filesystem::path file = m_Root / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // Copies a level of the game's data under the same or another number.
    void CopyLevel(int from, int to) const
    {
        std::filesystem::copy_file(m_Previous / "Level" / ("Level" + std::to_string(from) + ".json"),
            m_Root / "Level" / ("Level" + std::to_string(to) + ".json"), std::filesystem::copy_options::overwrite_existing);
    }
    const std::filesystem::path& Original() const { return m_Previous; }
    const std::filesystem::path& Root() const { return m_Root; }

private:
    std::filesystem::path m_Previous;
    std::filesystem::path m_Root;
};

} // namespace game::test

/*
 * Points the engine's resource root at a fresh temporary folder for the life of one object, then
 * puts the old root back and deletes the folder.
 */
#pragma once

#include "engine/core/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tesk::test {

// A resources folder of its own for one test: files written into it, the previous root restored
// at the end.
class TempResources {
public:
    TempResources()
        : m_Previous(engine::Resources::Root())
    {
        // mkdtemp replaces the six X characters in place, so it needs this writable string, which
        // then holds the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "tesk-resources-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("mkdtemp failed for " + pattern);
        }
        m_Path = pattern;
        engine::Resources::SetRoot(m_Path);
    }
    ~TempResources()
    {
        engine::Resources::SetRoot(m_Previous);
        // With an error code, a failed removal is ignored instead of being thrown out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    // A copy would delete the same folder a second time.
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

#pragma once

// A level of a chosen size for the gameplay benchmarks, in a resources folder of its own.

#include "engine/core/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// A resources folder of the game's pieces and one level of `stickers` stickers spread over the
// twelve designs; the running engine reads from it while this lives.
class LevelFolder {
public:
    explicit LevelFolder(int stickers)
        : m_Previous(engine::Resources::Root())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tesk-level-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            return;
        }
        m_Root = pattern;
        for (const char* folder : {"Sticker", "Shadow", "Pieces", "Anim"}) {
            std::filesystem::copy(m_Previous / folder, m_Root / folder, std::filesystem::copy_options::recursive);
        }
        const char* designs[] = {"Star", "Heart", "Circle", "Triangle", "Square", "Diamond", "Hexagon", "Arrow", "Cross",
            "Moon", "Bolt", "House"};
        std::string level = R"({"datas": [)";
        for (int i = 0; i < 12; ++i) {
            const int count = stickers / 12 + (i < stickers % 12 ? 1 : 0);
            level += std::string(i ? "," : "") + R"({"stickerObjectData": "Sticker/)" + designs[i] + R"(", "countObject": )" +
                std::to_string(count) + "}";
        }
        std::filesystem::create_directories(m_Root / "Level");
        std::ofstream(m_Root / "Level/Level1.json") << level << "]}";
        engine::Resources::SetRoot(m_Root);
    }
    ~LevelFolder()
    {
        engine::Resources::SetRoot(m_Previous);
        if (!m_Root.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_Root, ignored);
        }
    }
    bool Made() const { return !m_Root.empty(); }

private:
    std::filesystem::path m_Previous;
    std::filesystem::path m_Root;
};

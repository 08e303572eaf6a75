// The sticker game: the engine with the game's scenes, "GamePlay" first.
//   sticker-game                          a window (SDL2); without a display it says why and exits 1
//   sticker-game --headless --frames N    N frames without a window
//   sticker-game --frames N --screenshot FILE.png   the last of N frames as a picture
//                                         (SDL_VIDEODRIVER=offscreen: no display needed)
//   --data-dir DIR                        keeps the store and the event log in DIR

#include "apps/common/AppRunner.h"
#include "game/GameSetup.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/device/Analytics.h"
#include "engine/store/Store.h"

namespace {

constexpr const char* kAppName = "tesk-sticker";

} // namespace

int main(int argc, char** argv)
{
    apps::AppOptions options;
    if (!apps::ParseOptions("sticker-game", argc, argv, options)) {
        apps::PrintUsage("sticker-game");
        return 2;
    }
    // Without its levels the game would open on an empty board and look as if it worked.
    if (!apps::CheckResources("sticker-game", "Level/Level1.json")) {
        return 1;
    }
    return apps::Run(
        "sticker-game", "Sticker Game", options,
        [] {
            engine::Store::OpenForApp(kAppName);
            engine::Analytics::OpenLogForApp(kAppName);
            RegisterGameScenes();
            engine::SceneManager::LoadScene("GamePlay");
        },
        [] {
            engine::Log::Format("sticker-game: stopped after {0} frames", engine::Time::FrameCount());
            engine::Analytics::CloseLog();
            engine::Store::Close();
        });
}

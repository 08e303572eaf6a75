// tesk-sample: the screen framework's sample application. Opens a window and runs the sample from
// its start scene; with --headless it runs without a window for a fixed number of frames.
//
//   tesk-sample                       a window, until it is closed
//   tesk-sample --frames 600          a window, for 600 frames
//   tesk-sample --headless --frames 600
//   tesk-sample --frames 400 --screenshot top.png   (with SDL_VIDEODRIVER=offscreen: no display needed)

#include "apps/common/AppRunner.h"
#include "demo/SampleScenes.h"

#include "tesk/view/core/Controller.h"
#include "tesk/view/core/Manager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <string>

int main(int argc, char** argv)
{
    apps::AppOptions options;
    if (!apps::ParseOptions("tesk-sample", argc, argv, options)) {
        apps::PrintUsage("tesk-sample");
        return 2;
    }
    return apps::Run(
        "tesk-sample", "Tesk sample", options,
        [] {
            demo::RegisterSampleScenes();
            engine::SceneManager::LoadScene(demo::kStartSceneName);
        },
        [] {
            const Tesk::View::Controller* top = Tesk::View::Manager::TopController();
            engine::Log::Format("tesk-sample: {0} frames, {1} screens stacked, top screen \"{2}\"", engine::Time::FrameCount(),
                Tesk::View::Manager::stackCount(), top ? top->SceneName() : std::string());
        });
}

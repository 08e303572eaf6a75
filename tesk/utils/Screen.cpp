#include "tesk/utils/Screen.h"

#include "engine/core/Format.h"
#include "engine/core/Log.h"
#include "engine/core/ScreenMetrics.h"
#include "engine/device/JavaBridge.h"

#include <array>
#include <memory>

namespace Tesk::Utils {

namespace {

float Ratio()
{
    return static_cast<float>(engine::ScreenMetrics::Width()) / static_cast<float>(engine::ScreenMetrics::Height());
}

// Runs on the Android UI thread, with the bridge it was posted through.
void CutoutStep(engine::JavaBridge& bridge)
{
    using engine::JavaRef;
    const JavaRef player(bridge, bridge.FindClass(Screen::kPlayerClass));
    const JavaRef activity(bridge, bridge.GetStaticObject(player.Get(), "currentActivity"));
    const JavaRef window(bridge, bridge.CallObject(activity.Get(), "getWindow", {}));
    const JavaRef attributes(bridge, bridge.CallObject(window.Get(), "getAttributes", {}));
    const int mode = bridge.GetInt(attributes.Get(), "layoutInDisplayCutoutMode");
    engine::Log::Write(engine::Format("layoutInDisplayCutoutMode: {0}", mode));
    // Android's mode for extending into the cutout on the short edges.
    bridge.SetInt(attributes.Get(), "layoutInDisplayCutoutMode", 1);
    const std::array<engine::JavaBridge::Handle, 1> args{attributes.Get()};
    bridge.CallVoid(window.Get(), "setAttributes", args);
}

} // namespace

float Screen::GetLogicScreenHeight()
{
    const float ratio = Ratio();
    // Tested this way round so that an undefined ratio (a screen of no size) gives an undefined height.
    return ratio >= STANDARD_SCREEN_RATIO ? 1136.0f : 640.0f / ratio;
}

float Screen::GetCanvasScalerMatch()
{
    return Ratio() >= STANDARD_SCREEN_RATIO ? 1.0f : 0.0f;
}

int Screen::GetSdkInt()
{
    const std::shared_ptr<engine::JavaBridge> bridge = engine::JavaBridge::Current();
    const engine::JavaRef version(*bridge, bridge->FindClass("android.os.Build$VERSION"));
    return bridge->GetStaticInt(version.Get(), "SDK_INT");
}

void Screen::SetFullScreen()
{
    if (GetSdkInt() < 28) {
        return;
    }
    const std::shared_ptr<engine::JavaBridge> bridge = engine::JavaBridge::Current();
    const engine::JavaRef player(*bridge, bridge->FindClass(kPlayerClass));
    const engine::JavaRef activity(*bridge, bridge->GetStaticObject(player.Get(), "currentActivity"));
    if (activity.IsNull()) {
        throw engine::JavaError("Screen.SetFullScreen: " + std::string(kPlayerClass) + ".currentActivity is null");
    }
    // The step keeps its bridge alive until it has run, whatever becomes current meanwhile.
    const engine::JavaRef runnable(*bridge, bridge->MakeRunnable([bridge] { CutoutStep(*bridge); }));
    const std::array<engine::JavaBridge::Handle, 1> args{runnable.Get()};
    bridge->CallVoid(activity.Get(), "runOnUiThread", args);
}

} // namespace Tesk::Utils

/*
 * Chooses between two advertising banner sizes by asking the SDK for their pixel heights through
 * the Java bridge. GetBannerHeight does the work and records the outcome in a static flag, so the
 * flag reflects the latest call that completed.
 */
#include "tesk/utils/Banner.h"

#include "tesk/utils/Screen.h"

#include "engine/core/ScreenMetrics.h"
#include "engine/device/JavaBridge.h"

#include <array>
#include <memory>

namespace Tesk::Utils {

float Banner::GetSafeInsetBottom()
{
    return engine::ScreenMetrics::SafeArea().y;
}

int Banner::GetSdkInt()
{
    return Screen::GetSdkInt();
}

float Banner::GetBannerHeight()
{
    using engine::JavaRef;
    // Declared before the references so that it is destroyed after them, as they are released
    // through it.
    const std::shared_ptr<engine::JavaBridge> bridge = engine::JavaBridge::Current();
    const JavaRef player(*bridge, bridge->FindClass(Screen::kPlayerClass));
    const JavaRef activity(*bridge, bridge->GetStaticObject(player.Get(), "currentActivity"));
    const JavaRef adSize(*bridge, bridge->FindClass("com.google.android.gms.ads.AdSize"));
    if (adSize.IsNull()) {
        s_IsSmartBanner = false;
        return 100.0f;
    }
    const JavaRef smart(*bridge, bridge->GetStaticObject(adSize.Get(), "SMART_BANNER"));
    const std::array<engine::JavaBridge::Handle, 1> context{activity.Get()};
    const int smartHeight = bridge->CallInt(smart.Get(), "getHeightInPixels", context);

    // On a 1080 by 1920 screen the logic height is 1136, leaving 100 units: a smart banner of 150
    // pixels takes 88.75 and fits, one of 180 takes 106.5 and does not.
    const float logicHeight = Screen::GetLogicScreenHeight();
    const auto screenHeight = static_cast<float>(engine::ScreenMetrics::Height());
    int result = 0;
    // The smart banner in logic units plus 1036 units of content must fit the logic height.
    if (logicHeight / screenHeight * static_cast<float>(smartHeight) + 1036.0f <= logicHeight) {
        // The API level affects only the flag; the smart height is returned either way.
        s_IsSmartBanner = GetSdkInt() >= 28;
        result = smartHeight;
    } else {
        s_IsSmartBanner = false;
        const JavaRef standard(*bridge, bridge->GetStaticObject(adSize.Get(), "BANNER"));
        result = bridge->CallInt(standard.Get(), "getHeightInPixels", context);
    }
    return static_cast<float>(result);
}

float Banner::GetBannerHeightRatio()
{
    // Measures anew on every call, which also updates the smart banner flag.
    const float height = GetBannerHeight();
    return height / static_cast<float>(engine::ScreenMetrics::Height());
}

} // namespace Tesk::Utils

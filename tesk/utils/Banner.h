#pragma once

namespace Tesk::Utils {

// An advertising banner's height in pixels through the advertising SDK, and the unsafe strip at the
// bottom of the screen. Bridge errors (engine::JavaError) reach the caller after every reference is
// released.
class Banner {
public:
    // The height of the unsafe strip at the bottom of the screen, in pixels.
    static float GetSafeInsetBottom();
    // The smart banner's height when it leaves 1036 logic units of content, else the standard
    // banner's; 100 when the SDK's banner-size class yields no object. Sets isSmartBanner.
    static float GetBannerHeight();
    // GetBannerHeight() ÷ the screen height in pixels.
    static float GetBannerHeightRatio();
    static int GetSdkInt();

    // Whether the last banner height was the smart size on API level 28 or later; false before the
    // first GetBannerHeight.
    static bool isSmartBanner() { return s_IsSmartBanner; }

private:
    static inline bool s_IsSmartBanner = false;
};

} // namespace Tesk::Utils

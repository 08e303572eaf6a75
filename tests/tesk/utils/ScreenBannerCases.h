#pragma once

// The screen and banner cases that both bridges must give the same answers to.

namespace tesk::test {

struct ScreenCase {
    int width;
    int height;
    float logicHeight;
    float match;
};

// Logic heights worked out apart from the code: 640 × height ÷ width below the 9:16 ratio.
inline constexpr ScreenCase kScreenCases[] = {
    {720, 1280, 1136.0f, 1.0f},
    {1080, 1920, 1136.0f, 1.0f},
    {1080, 1921, 1138.370370f, 0.0f},
    {1080, 2340, 1386.666667f, 0.0f},
    {1536, 2048, 1136.0f, 1.0f},
};

struct BannerCase {
    int width;
    int height;
    int sdkInt;
    int smartHeight;
    int bannerHeight;
    float expected;
    bool smart;
};

inline constexpr BannerCase kBannerCases[] = {
    {1080, 1920, 28, 169, 150, 169.0f, true},  // 1135.99 fits in 1136
    {1080, 1920, 28, 170, 150, 150.0f, false}, // 1136.58 does not
    {1080, 2340, 28, 169, 150, 169.0f, true},  // far below 1386.7
    {1080, 1920, 27, 169, 150, 169.0f, false}, // fits, but the flag needs level 28
    {640, 1136, 28, 100, 90, 100.0f, true},    // exactly 1136: still the smart size
    {640, 1136, 28, 101, 90, 90.0f, false},
};

} // namespace tesk::test

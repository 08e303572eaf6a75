/*
 * Runs Screen and Banner against a simulated Java bridge, so that screen size, API level, ad sizes
 * and bridge faults can be chosen case by case. The fixture makes one bridge the current one; a
 * test changes its settings, calls the static functions, then reads results, log lines and the
 * bridge's count of live references. That count must be back at 0 after an error as well as after
 * success. Work posted to the UI thread is checked once WaitForUiThread has returned.
 */
#include "tesk/utils/Banner.h"
#include "tesk/utils/Screen.h"

#include "tests/support/EngineFixture.h"
#include "tests/tesk/utils/ScreenBannerCases.h"

#include "engine/core/Rect.h"
#include "engine/device/SimulatedJavaBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using engine::JavaError;
using engine::SimulatedJavaBridge;
using Tesk::Utils::Banner;
using Tesk::Utils::Screen;

class ScreenSimulationTest : public tesk::test::EngineFixture {
protected:
    void SetUp() override
    {
        // The bridge is made current before the first step, so whatever runs in that step already
        // finds it.
        m_Bridge = std::make_shared<SimulatedJavaBridge>();
        engine::JavaBridge::SetCurrent(m_Bridge);
        Step();
    }
    void TearDown() override
    {
        // Posted work may still be using the bridge, so the UI thread is waited for before the
        // bridge is taken away.
        m_Bridge->WaitForUiThread();
        engine::JavaBridge::SetCurrent(nullptr);
    }

    void SetScreen(int width, int height)
    {
        Platform().SetScreen(width, height, 480.0f);
        Step();
    }
    // Changes a copy of the current settings and writes the whole back, so fields left alone keep
    // the values of earlier calls. A test that needs the defaults calls m_Bridge->Configure({})
    // first.
    void Configure(const std::function<void(SimulatedJavaBridge::Settings&)>& change)
    {
        SimulatedJavaBridge::Settings settings = m_Bridge->CurrentSettings();
        change(settings);
        m_Bridge->Configure(settings);
    }

    std::shared_ptr<SimulatedJavaBridge> m_Bridge;
};

TEST_F(ScreenSimulationTest, LogicHeightAndScalerMatchFollowTheNineBySixteenThreshold)
{
    for (const auto& c : tesk::test::kScreenCases) {
        SetScreen(c.width, c.height);
        // 640 × 2340 ÷ 1080 has no exact float, hence the tolerance; the match in the table is 0
        // or 1 and is compared exactly.
        EXPECT_NEAR(Screen::GetLogicScreenHeight(), c.logicHeight, 1e-3f) << c.width << "x" << c.height;
        EXPECT_EQ(Screen::GetCanvasScalerMatch(), c.match) << c.width << "x" << c.height;
    }
    // A screen of no height: an undefined ratio gives an undefined height and the width fit.
    Engine().GetScreen().width = 0;
    Engine().GetScreen().height = 0;
    // 0 ÷ 0 is NaN, which equals nothing, not even itself, so the check has to be isnan.
    EXPECT_TRUE(std::isnan(Screen::GetLogicScreenHeight()));
    EXPECT_EQ(Screen::GetCanvasScalerMatch(), 0.0f);
}

TEST_F(ScreenSimulationTest, BannerHeightsAndTheSmartFlag)
{
    for (const auto& c : tesk::test::kBannerCases) {
        SetScreen(c.width, c.height);
        // All three fields are set for each case, since settings carry over from the case before.
        Configure([&](auto& s) {
            s.sdkInt = c.sdkInt;
            s.smartBannerHeight = c.smartHeight;
            s.bannerHeight = c.bannerHeight;
        });
        EXPECT_EQ(Banner::GetBannerHeight(), c.expected) << c.width << "x" << c.height << " smart " << c.smartHeight;
        EXPECT_EQ(Banner::isSmartBanner(), c.smart) << c.width << "x" << c.height << " smart " << c.smartHeight;
        // The ratio is taken over the height in pixels, not the logic height: 169 ÷ 1920 is about
        // 0.088.
        EXPECT_FLOAT_EQ(Banner::GetBannerHeightRatio(), c.expected / static_cast<float>(c.height));
        EXPECT_EQ(m_Bridge->LiveReferences(), 0);
    }
}

TEST_F(ScreenSimulationTest, NoBannerSizeClassObjectGivesOneHundredAndClearsTheFlag)
{
    SetScreen(1080, 1920);
    // A smart height of 100 fits this screen and raises the flag. The fallback gives 100 too, so
    // it is the flag that tells the two paths apart.
    Configure([](auto& s) { s.smartBannerHeight = 100; });
    Banner::GetBannerHeight();
    ASSERT_TRUE(Banner::isSmartBanner());
    Configure([](auto& s) { s.adSdk = SimulatedJavaBridge::AdSdk::NoClassObject; });
    EXPECT_EQ(Banner::GetBannerHeight(), 100.0f);
    EXPECT_FALSE(Banner::isSmartBanner());
    EXPECT_EQ(m_Bridge->LiveReferences(), 0);
}

// Each fault reaches the caller with every reference released; the flag keeps the value it had
// reached: cleared before the standard size is read, set only after the API level is read.
TEST_F(ScreenSimulationTest, BridgeErrorsReachTheCallerWithEveryReferenceReleased)
{
    SetScreen(1080, 1920);
    const struct {
        const char* name;
        std::function<void(SimulatedJavaBridge::Settings&)> fault;
        // 100 fits this screen. 400 does not, 170 being too tall already, so it drives the code on
        // to the standard size, where that case's fault lies.
        int smartHeight;
        bool flagAfter; // the flag starts true
    } cases[] = {
        {"missing SDK class", [](auto& s) { s.adSdk = SimulatedJavaBridge::AdSdk::ClassError; }, 100, true},
        {"no activity", [](auto& s) { s.hasActivity = false; }, 100, true},
        {"no smart size", [](auto& s) { s.hasSmartBanner = false; }, 100, true},
        {"no standard size", [](auto& s) { s.hasBanner = false; }, 400, false},
        {"exception in the height", [](auto& s) { s.failingMethod = "getHeightInPixels"; }, 100, true},
    };
    for (const auto& c : cases) {
        // Drops the fault of the case before, which would otherwise make the preparing call below
        // throw.
        m_Bridge->Configure({});
        Configure([](auto& s) { s.smartBannerHeight = 100; });
        // Raises the flag first, so that a cleared flag can be told from an untouched one.
        Banner::GetBannerHeight();
        ASSERT_TRUE(Banner::isSmartBanner());
        Configure([&](auto& s) {
            c.fault(s);
            s.smartBannerHeight = c.smartHeight;
        });
        EXPECT_THROW(Banner::GetBannerHeight(), JavaError) << c.name;
        EXPECT_EQ(m_Bridge->LiveReferences(), 0) << c.name;
        EXPECT_EQ(Banner::isSmartBanner(), c.flagAfter) << c.name;
    }

    // The activity is needed before anything is posted, so this error is thrown to the caller,
    // unlike the faults of the cutout step.
    m_Bridge->Configure({});
    Configure([](auto& s) { s.hasActivity = false; });
    EXPECT_THROW(Screen::SetFullScreen(), JavaError);
    EXPECT_EQ(m_Bridge->LiveReferences(), 0);
}

TEST_F(ScreenSimulationTest, TheSafeInsetIsTheSafeAreasBottomEdge)
{
    // The expected inset is the rectangle's second number, 96, passed on in pixels without
    // scaling.
    Engine().GetScreen().safeArea = engine::Rect{0, 96, 1080, 1728};
    EXPECT_EQ(Banner::GetSafeInsetBottom(), 96.0f);
}

TEST_F(ScreenSimulationTest, SetFullScreenPostsTheCutoutStepFromLevel28)
{
    Configure([](auto& s) { s.sdkInt = 27; });
    EXPECT_EQ(Screen::GetSdkInt(), 27);
    EXPECT_EQ(Banner::GetSdkInt(), 27);
    Screen::SetFullScreen();
    EXPECT_EQ(m_Bridge->WaitForUiThread(), "");
    EXPECT_TRUE(LogLinesWith("layoutInDisplayCutoutMode").empty());
    EXPECT_EQ(m_Bridge->CutoutMode(), 0);

    Configure([](auto& s) { s.sdkInt = 28; });
    Screen::SetFullScreen();
    EXPECT_EQ(m_Bridge->WaitForUiThread(), "");
    // The second call comes after the first step has finished, so it reads the mode that step
    // wrote.
    Screen::SetFullScreen();
    EXPECT_EQ(m_Bridge->WaitForUiThread(), "");
    // The step logs the mode it finds before writing: 0 at first, then the 1 left by the first
    // call. It writes again even when the mode is already 1, hence two setAttributes calls.
    EXPECT_EQ(LogLinesWith("layoutInDisplayCutoutMode"),
        (std::vector<std::string>{"layoutInDisplayCutoutMode: 0", "layoutInDisplayCutoutMode: 1"}));
    EXPECT_EQ(m_Bridge->CutoutMode(), 1);
    EXPECT_EQ(m_Bridge->SetAttributesCount(), 2);
    EXPECT_EQ(m_Bridge->LiveReferences(), 0);
}

TEST_F(ScreenSimulationTest, AFaultInTheCutoutStepStaysOnTheUiThread)
{
    const struct {
        const char* name;
        std::function<void(SimulatedJavaBridge::Settings&)> fault;
        // Whether the step gets as far as its log line: a missing window or missing attributes
        // stop it earlier, a throwing setAttributes only afterwards.
        bool logs;
    } cases[] = {
        {"no window", [](auto& s) { s.hasWindow = false; }, false},
        {"no attributes", [](auto& s) { s.hasAttributes = false; }, false},
        {"setAttributes throws", [](auto& s) { s.failingMethod = "setAttributes"; }, true},
    };
    for (const auto& c : cases) {
        ClearLog();
        m_Bridge->Configure({});
        Configure(c.fault);
        EXPECT_NO_THROW(Screen::SetFullScreen()) << c.name;
        // The posted step's error comes back as text from the wait, where an empty string means
        // success.
        EXPECT_NE(m_Bridge->WaitForUiThread(), "") << c.name;
        EXPECT_EQ(LogLinesWith("layoutInDisplayCutoutMode").size(), c.logs ? 1u : 0u) << c.name;
        EXPECT_EQ(m_Bridge->LiveReferences(), 0) << c.name;
    }
}

} // namespace

// Group alpha, image fill and the slider: the values the renderer and the game read.

#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "tests/engine/ui/UiScene.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using engine::FillOrigin;
using engine::GroupAlpha;
using engine::Image;
using engine::ImageType;
using engine::LayoutRect;
using engine::Rect;
using engine::SceneObject;
using engine::Slider;
using tesk::test::Centred;

// Supplies a 400 x 100 root rectangle with no canvas above it. The values under test are read
// straight from the components, so neither rendering nor pointer input is involved.
class ControlsTest : public tesk::test::EngineFixture {
protected:
    ControlsTest()
    {
        root = tesk::test::MakeRect(nullptr, "Root", Centred({400.0f, 100.0f}));
    }

    LayoutRect* root;
};

// An image's effective alpha is its own colour alpha times that of each enabled group above it:
// 0.8 x 0.5 x 0.5 = 0.2. Disabling the inner group drops its factor and leaves 0.8 x 0.5 = 0.4.
TEST_F(ControlsTest, GroupAlphasMultiplyDownTheTree)
{
    SceneObject* panel = tesk::test::MakeRect(root->GetSceneObject(), "Panel", Centred({10.0f, 10.0f}))->GetSceneObject();
    Image* image = tesk::test::MakeImage(panel, "Image", Centred({5.0f, 5.0f}));
    image->SetColor({1.0f, 1.0f, 1.0f, 0.8f});
    root->GetSceneObject()->AddComponent<GroupAlpha>()->SetAlpha(0.5f);
    auto* inner = panel->AddComponent<GroupAlpha>();
    inner->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(image->GetEffectiveAlpha(), 0.2f);

    inner->SetEnabled(false);
    EXPECT_FLOAT_EQ(image->GetEffectiveAlpha(), 0.4f);
    inner->SetEnabled(true);
    // An overshooting curve cannot push a group past opaque or below clear.
    inner->SetAlpha(1.7f);
    // The clamp happens on setting, so the stored value itself reads back as 1 and not 1.7.
    EXPECT_FLOAT_EQ(inner->GetAlpha(), 1.0f);
    inner->SetAlpha(-0.1f);
    EXPECT_FLOAT_EQ(image->GetEffectiveAlpha(), 0.0f);
}

// The drawn rectangle is relative to the bar's centre pivot, so the full bar runs from -100 to
// 100. A quarter of 200 is 50: from the left it starts at -100, from the right at 100 - 50 = 50. A
// simple image ignores the amount, and amounts outside 0 to 1 are clamped.
TEST_F(ControlsTest, AFilledImageDrawsItsFillAmountOfTheWidth)
{
    Image* bar = tesk::test::MakeImage(root->GetSceneObject(), "Bar", Centred({200.0f, 20.0f}));
    struct Case {
        ImageType type;
        FillOrigin origin;
        float amount;
        Rect drawn;
    };
    const Case cases[] = {
        {ImageType::Simple, FillOrigin::Left, 0.3f, {-100.0f, -10.0f, 200.0f, 20.0f}},
        {ImageType::Filled, FillOrigin::Left, 0.25f, {-100.0f, -10.0f, 50.0f, 20.0f}},
        {ImageType::Filled, FillOrigin::Right, 0.25f, {50.0f, -10.0f, 50.0f, 20.0f}},
        {ImageType::Filled, FillOrigin::Left, 0.0f, {-100.0f, -10.0f, 0.0f, 20.0f}},
        {ImageType::Filled, FillOrigin::Left, 1.5f, {-100.0f, -10.0f, 200.0f, 20.0f}},
        {ImageType::Filled, FillOrigin::Left, std::numeric_limits<float>::quiet_NaN(), {-100.0f, -10.0f, 0.0f, 20.0f}},
    };
    for (const Case& c : cases) {
        bar->SetType(c.type);
        bar->SetFillOrigin(c.origin);
        bar->SetFillAmount(c.amount);
        EXPECT_EQ(bar->GetDrawnRect(), c.drawn) << static_cast<int>(c.type) << " " << c.amount;
    }
    EXPECT_FLOAT_EQ(bar->GetFillAmount(), 0.0f); // not a number became 0

    // An inverted rectangle draws nothing rather than a negative area.
    bar->GetLayoutRect()->SetSizeDelta({-300.0f, 20.0f});
    EXPECT_EQ(bar->GetDrawnRect().width, 0.0f);
}

// The slider shows its value by moving the fill's right anchor to the normalised value, so the
// fill's width follows from layout: 0.25 of the 200-unit track is 50. Handlers hear about a value
// after clamping and rounding, and not when it stays the same.
TEST_F(ControlsTest, SliderKeepsItsValueInRangeAndShowsItOnTheFill)
{
    SceneObject* track = tesk::test::MakeRect(root->GetSceneObject(), "Track", Centred({200.0f, 20.0f}))->GetSceneObject();
    auto* slider = track->AddComponent<Slider>();
    LayoutRect* fill = tesk::test::MakeRect(track, "Fill", tesk::test::Full());
    slider->SetFillRect(fill);
    std::vector<float> changes;
    slider->OnValueChanged().Subscribe([&](float value) { changes.push_back(value); });

    // The value is still 0 and stays in range, so widening the range adds nothing to the recorded
    // changes.
    slider->SetMaxValue(10.0f);
    slider->SetValue(2.5f);
    EXPECT_FLOAT_EQ(slider->GetNormalizedValue(), 0.25f);
    EXPECT_FLOAT_EQ(fill->GetAnchorMax().x, 0.25f);
    EXPECT_FLOAT_EQ(fill->GetSize().x, 50.0f);
    slider->SetValue(2.5f); // no change, no handler
    slider->SetValue(40.0f);
    slider->SetNormalizedValue(0.5f);
    slider->SetWholeNumbers(true);
    slider->SetValue(3.4f);
    // 40 was clamped to 10, half the range gave 5, and 3.4 was rounded to 3. Turning on whole
    // numbers reported nothing, because 5 was whole already.
    EXPECT_EQ(changes, (std::vector<float>{2.5f, 10.0f, 5.0f, 3.0f}));

    // Equal ends give a fraction of 0, not a division by zero; reversed ends still bound the value.
    slider->SetMinValue(3.0f);
    // The value is already 3, so it sits on both ends at once.
    slider->SetMaxValue(3.0f);
    EXPECT_FLOAT_EQ(slider->GetNormalizedValue(), 0.0f);
    EXPECT_FLOAT_EQ(fill->GetAnchorMax().x, 0.0f);
    // The minimum is now 8 and the maximum 3. The value is held between the two whichever is
    // larger, so 100 comes down to 8.
    slider->SetMinValue(8.0f);
    slider->SetValue(100.0f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 8.0f);
}

} // namespace

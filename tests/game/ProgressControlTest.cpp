/*
 * Checks the progress bar on its own, in a small scene built in code with a group, a fill image
 * and a caption. The fixture wires image and caption by hand and leaves the group for the control
 * to find. The tests then start fills and fades, advance time to just before and just after their
 * ends, and read the fill, alpha, caption and callback count.
 */
#include "game/ProgressControl.h"

#include "tests/support/EngineFixture.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"

#include <gtest/gtest.h>

namespace {

class ProgressControlTest : public tesk::test::EngineFixture {
protected:
    ProgressControlTest()
    {
        LoadScene("Bar", [this](engine::Scene) {
            engine::SceneObject* object = engine::SceneObject::Create("Bar");
            group = object->AddComponent<engine::GroupAlpha>();
            // Alpha and fill both start at 0, so a later 1 can only come from the control's own
            // fade or fill.
            group->SetAlpha(0.0f);
            bar = object->AddComponent<ProgressControl>();
            image = engine::SceneObject::Create("Fill")->AddComponent<engine::Image>();
            image->SetType(engine::ImageType::Filled);
            image->SetFillAmount(0.0f);
            text = engine::SceneObject::Create("Caption")->AddComponent<engine::TextLabel>();
            bar->m_ProgressImage = image;
            bar->m_Text = text;
        });
        Step();
    }

    // Filled in by the scene callback; the engine's objects own the components, so these are plain
    // views of them.
    engine::GroupAlpha* group = nullptr;
    ProgressControl* bar = nullptr;
    engine::Image* image = nullptr;
    engine::TextLabel* text = nullptr;
};

struct FillCase {
    const char* name;
    float percent;
    float filled;
    int calls;
};
void PrintTo(const FillCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgressFillTest : public ProgressControlTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ProgressFillTest, CallsBackOnlyWhenTheFillEndsFull)
{
    int calls = 0;
    bar->OnProcess("3/4", GetParam().percent, [&calls] { ++calls; });
    EXPECT_EQ(text->GetText(), "3/4") << "the caption is set at once";
    // 0.45 s lies before the 0.5 s end and the next 0.1 s passes it, so the callback is pinned to
    // the end of the fill.
    Advance(0.45);
    EXPECT_EQ(calls, 0) << "the fill takes 0.5 s";
    Advance(0.1);
    EXPECT_FLOAT_EQ(image->GetFillAmount(), GetParam().filled);
    EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Table, ProgressFillTest,
    ::testing::Values(FillCase{"ThreeQuarters", 0.75f, 0.75f, 0}, FillCase{"Full", 1.0f, 1.0f, 1}, FillCase{"AboveFull", 1.5f, 1.0f, 1},
        FillCase{"BelowZero", -0.5f, 0.0f, 0}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST_F(ProgressControlTest, FindsItsGroupAndFadesItBothWays)
{
    EXPECT_EQ(bar->canvasGroup.Get(), group);
    bar->Show();
    Advance(0.3);
    EXPECT_EQ(group->GetAlpha(), 1.0f);
    bar->Hide();
    Advance(0.3);
    EXPECT_EQ(group->GetAlpha(), 0.0f);
    bar->Setup("0/9");
    EXPECT_EQ(text->GetText(), "0/9");
}

// The first fill ends at 0.5 s, while the second, started at 0.2 s, runs until 0.7 s. The first
// must judge by its own target of 0.5 and stay silent, which leaves one call, from the second.
TEST_F(ProgressControlTest, TwoFillsAtOnceEachTestTheirOwnEnd)
{
    int calls = 0;
    bar->OnProcess("1/2", 0.5f, [&calls] { ++calls; });
    Advance(0.2);
    bar->OnProcess("2/2", 1.0f, [&calls] { ++calls; });
    Advance(0.8);
    EXPECT_FLOAT_EQ(image->GetFillAmount(), 1.0f);
    EXPECT_EQ(text->GetText(), "2/2");
    EXPECT_EQ(calls, 1);
}

} // namespace

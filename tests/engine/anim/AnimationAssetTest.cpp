/*
 * Writes small JSON files under m_Files, loads them through Resources and checks the clips,
 * controllers and object templates that come out. Good files are checked field by field, and those
 * that are played also by the pose they give after three frames. Broken files are rows of a table,
 * each with its text and the message expected for it; ExpectBroken wants a null result and a
 * single log line. Paths are given to Load without an extension, while the messages name the file
 * with ".json" added.
 */
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationComponentTypes.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/anim/StateAnimator.h"
#include "engine/core/Format.h"
#include "engine/core/Resources.h"

#include "tests/engine/anim/AnimTestSupport.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::AnimationClip;
using engine::AnimatorController;
using engine::Resources;

class AnimationAssetTest : public tesk::test::EngineFixture {
protected:
    tesk::test::TempResources m_Files;

    // Expects no asset and exactly one log line, which contains expected.
    template <class T>
    void ExpectBroken(const std::string& path, const std::string& expected)
    {
        // Drops lines left by earlier loads, so that in a loop over cases the count below belongs
        // to this path alone.
        ClearLog();
        EXPECT_EQ(Resources::Load<T>(path), nullptr) << path;
        // Guards the LogLines()[0] below. A failed ASSERT returns from this helper only, so the
        // caller's loop still goes on to its next case.
        ASSERT_EQ(LogLines().size(), 1u) << path;
        EXPECT_NE(LogLines()[0].find(expected), std::string::npos) << LogLines()[0] << "\n  expected: " << expected;
    }
};

TEST_F(AnimationAssetTest, AClipFileGivesItsCurvesWithDefaultsForWhatItLeavesOut)
{
    m_Files.Write("Anim/Show", R"({
        "frameRate": 30, "wrapMode": "loop",
        "curves": [
            { "path": "Panel", "property": "localScale.x", "interpolation": "smooth",
              "keys": [ { "time": 0, "value": 0 },
                        { "time": 0.5, "value": 1, "inTangent": 2, "outTangent": 2 },
                        { "time": 1.5, "value": 3, "interpolation": "linear" } ] },
            { "property": "localPosition.y",
              "keys": [ { "time": 0, "value": 5 }, { "time": 2, "value": 9 } ] } ] })");
    // An empty curve list is valid. With no key to take a length from, the written 0.75 stands,
    // and "name" wins over the file's own name.
    m_Files.Write("Anim/Custom", R"({ "name": "Appear", "length": 0.75, "curves": [] })");

    const auto clip = Resources::Load<AnimationClip>("Anim/Show");
    ASSERT_NE(clip, nullptr);
    // With no "name" in the file, the last part of the path is used.
    EXPECT_EQ(clip->Name(), "Show");
    // With no "length" either, the clip ends at the latest key of all its curves: 2 s from
    // localPosition.y, against 1.5 s from localScale.x.
    EXPECT_EQ(clip->Length(), 2.0f);
    EXPECT_EQ(clip->FrameRate(), 30.0f);
    EXPECT_EQ(clip->GetWrapMode(), engine::WrapMode::Loop);
    ASSERT_EQ(clip->Curves().size(), 2u);

    const engine::ClipCurve& scale = clip->Curves()[0];
    EXPECT_EQ(scale.path, "Panel");
    // The expected address comes from Resolve and not from fixed numbers, so the test doesn't
    // depend on the order in which properties are numbered.
    const auto address = engine::AnimatedProperties::Resolve("localScale.x");
    EXPECT_EQ(scale.address.property, address.property);
    EXPECT_EQ(scale.address.channel, address.channel);
    const auto keys = scale.curve.Keys();
    ASSERT_EQ(keys.size(), 3u);
    // The first key names no interpolation and takes the curve's "smooth"; the third key's own
    // "linear" overrides it.
    EXPECT_EQ(keys[0].interpolation, engine::Interpolation::Smooth);
    EXPECT_EQ(keys[2].interpolation, engine::Interpolation::Linear);
    EXPECT_EQ(keys[1].outTangent, 2.0f); // given
    EXPECT_EQ(keys[0].outTangent, 0.0f); // automatic: flat at the first key

    const engine::ClipCurve& lift = clip->Curves()[1];
    EXPECT_EQ(lift.path, "");
    // Halfway from 5 at 0 s to 9 at 2 s: 5 + 4 * 0.5 = 7.
    EXPECT_FLOAT_EQ(lift.curve.Evaluate(1.0f), 7.0f);

    const auto custom = Resources::Load<AnimationClip>("Anim/Custom");
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->Name(), "Appear");
    EXPECT_EQ(custom->Length(), 0.75f);
    EXPECT_EQ(custom->GetWrapMode(), engine::WrapMode::Once);
    EXPECT_EQ(custom->FrameRate(), 60.0f);
}

TEST_F(AnimationAssetTest, ABrokenClipFileGivesNothingAndOneLineNamingTheFileAndField)
{
    // Wraps the text as the only curve of a clip, which is why messages about it start with
    // curves[0].
    const auto curve = [](const std::string& body) { return R"({ "curves": [ { )" + body + " } ] }"; };
    const std::string key = R"("keys": [ { "time": 0, "value": 0 } ])";
    struct Case {
        std::string text;
        std::string field; // what follows "<file>: "
    };
    const Case cases[] = {
        {curve(R"("property": "localPosition.w", )" + key), R"(curves[0].property: unknown property "localPosition.w")"},
        {curve(R"("property": "colour", )" + key), R"(curves[0].property: unknown property "colour")"},
        {curve(R"("property": "localPosition.x", "keys": [ { "time": 1, "value": 0 }, { "time": 0.5, "value": 1 } ])"),
            "curves[0].keys[1].time: keys must be in increasing time"},
        {curve(R"("property": "localPosition.x", "keys": [ { "time": 1, "value": 0 }, { "time": 1, "value": 1 } ])"),
            "curves[0].keys[1].time: keys must be in increasing time"},
        {curve(R"("property": "localPosition.x", "keys": [])"), "curves[0].keys: a curve needs at least one key"},
        {curve(R"("property": "localPosition.x", "keys": [ { "time": 0, "value": "high" } ])"),
            "curves[0].keys[0].value: expected a number"},
        {curve(R"("property": "localPosition.x", "keys": [ { "value": 1 } ])"), "curves[0].keys[0].time: missing"},
        {curve(R"("property": "localPosition.x", "interpolation": "cubic", )" + key),
            R"(curves[0].interpolation: expected "linear" or "smooth", got "cubic")"},
        {curve(R"("path": "Panel//Title", "property": "localPosition.x", )" + key),
            R"(curves[0].path: malformed path "Panel//Title")"},
        {curve(key), "curves[0].property: missing"},
        {R"({ "wrapMode": "pingpong", "curves": [] })", R"(wrapMode: expected "once", "loop" or "clampForever", got "pingpong")"},
        {R"({ "frameRate": 0, "curves": [] })", "frameRate: expected a finite number above 0"},
        {R"({ "length": -1, "curves": [] })", "length: expected a finite number of seconds, 0 or more"},
        {R"({ "length": 1 })", "curves: missing"},
        {R"({ "curves": [ )", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A path of its own for each case keeps the cases independent and puts the row's index
        // into the failure text.
        const std::string path = engine::Format("Anim/Bad{0}", i);
        m_Files.Write(path, cases[i].text);
        ExpectBroken<AnimationClip>(path, path + ".json: " + cases[i].field);
    }
}

TEST_F(AnimationAssetTest, AControllerFileNamesClipAssetsOrInlineClipsAndPlays)
{
    Platform().SetFrameStep(0.25);
    m_Files.Write("Anim/Start", R"({ "curves": [ { "property": "localPosition.x",
        "keys": [ { "time": 0, "value": 0 }, { "time": 1, "value": 10 } ] } ] })");
    m_Files.Write("Anim/Intro", R"({
        "clips": [ "Anim/Start",
                   { "name": "Idle", "curves": [ { "property": "localPosition.x", "keys": [ { "time": 0, "value": 0 } ] } ] } ],
        "layers": [ { "name": "Base", "defaultState": "Idle",
                      "states": [ { "name": "Start", "clip": "Start", "speed": 2 }, { "name": "Idle", "clip": "Idle" } ] },
                    { "name": "Overlay", "weight": 0.5, "states": [] } ] })");

    const auto controller = Resources::Load<AnimatorController>("Anim/Intro");
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->Clips().size(), 2u);
    // Compares pointers: a clip named by path must be the very object that Load returns for that
    // path, not a second copy.
    EXPECT_EQ(controller->Clips()[0], Resources::Load<AnimationClip>("Anim/Start")); // the shared asset
    EXPECT_EQ(controller->Clips()[1]->Name(), "Idle");
    ASSERT_EQ(controller->Layers().size(), 2u);
    // The default state is held as an index into the layer's states; "Idle" is the second one, so
    // 1. The layer without states below has -1.
    EXPECT_EQ(controller->Layers()[0].defaultState, 1);
    EXPECT_EQ(controller->Layers()[0].states[0].speed, 2.0f);
    EXPECT_EQ(controller->Layers()[1].weight, 0.5f);
    EXPECT_EQ(controller->Layers()[1].defaultState, -1);

    engine::SceneObject* object = engine::SceneObject::Create("Intro");
    engine::StateAnimator* animator = object->AddComponent<engine::StateAnimator>();
    animator->SetController(controller);
    // Setting the controller enters the default state at once, before any frame has run.
    EXPECT_EQ(animator->CurrentState().name, "Idle");
    ASSERT_TRUE(animator->Play("Start"));
    // The first frame poses the start, and the next two each add 0.25 s * speed 2 = 0.5 s. So x
    // goes 0, 5, 10 and the clip's end is reached in the third frame.
    Step(3);
    EXPECT_FLOAT_EQ(object->GetTransform()->GetLocalPosition().x, 10.0f);
}

TEST_F(AnimationAssetTest, ABrokenControllerFileGivesNothingAndOneLineNamingTheField)
{
    // A valid clip with no curves, so the field under test is the one thing wrong in the rows that
    // use it.
    const std::string idle = R"({ "name": "Idle", "curves": [] })";
    struct Case {
        std::string text;
        std::string field;
    };
    // The first row names a clip asset that was not written. ExpectBroken still wants one line in
    // all, so the failed inner load may not add a line beside the controller's.
    const Case cases[] = {
        {R"({ "clips": [ "Anim/Missing" ], "layers": [ { "states": [] } ] })",
            R"(clips[0]: no clip asset at "Anim/Missing" (missing or broken))"},
        {R"({ "clips": [ { "curves": [] } ], "layers": [ { "states": [] } ] })", "clips[0].name: missing"},
        {R"({ "clips": [ 3 ], "layers": [ { "states": [] } ] })", "clips[0]: expected an object"},
        {R"({ "clips": [ )" + idle + ", " + idle + R"( ], "layers": [ { "states": [] } ] })",
            R"(clips[1]: a second clip named "Idle")"},
        {R"({ "clips": [ )" + idle + R"( ], "layers": [ { "states": [ { "name": "A", "clip": "Nope" } ] } ] })",
            R"(layers[0].states[0].clip: no clip "Nope" in clips)"},
        {R"({ "clips": [ )" + idle + R"( ], "layers": [ { "states": [ { "name": "A", "clip": "Idle" }, { "name": "A", "clip": "Idle" } ] } ] })",
            R"(layers[0].states[1].name: a second state named "A" in this layer)"},
        {R"({ "clips": [ )" + idle + R"( ], "layers": [ { "defaultState": "B", "states": [ { "name": "A", "clip": "Idle" } ] } ] })",
            R"(layers[0].defaultState: no state "B" in this layer)"},
        {R"({ "clips": [], "layers": [] })", "layers: at least one layer is needed"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = engine::Format("Anim/BadController{0}", i);
        m_Files.Write(path, cases[i].text);
        ExpectBroken<AnimatorController>(path, path + ".json: " + cases[i].field);
    }
}

TEST_F(AnimationAssetTest, JsonTemplatesCarryBothPlayersAndCopiesPlayThem)
{
    Platform().SetFrameStep(0.25);
    // The templates below name their components by type, so the types are registered before a
    // template is loaded.
    engine::RegisterAnimationComponentTypes();
    m_Files.Write("Anim/Spin", R"({ "wrapMode": "loop", "curves": [ { "path": "Face", "property": "localEulerAngles.z",
        "keys": [ { "time": 0, "value": 0 }, { "time": 1, "value": 180 } ] } ] })");
    m_Files.Write("Templates/Coin", R"({
        "components": [
            { "type": "ClipPlayer", "clips": [ "Anim/Spin" ] },
            { "type": "StateAnimator", "speed": 0.5, "controller": {
                "clips": [ { "name": "Bounce", "curves": [ { "property": "localPosition.y",
                             "keys": [ { "time": 0, "value": 0 }, { "time": 1, "value": 4 } ] } ] } ],
                "layers": [ { "states": [ { "name": "Start", "clip": "Bounce" } ] } ] } } ],
        "children": [ { "name": "Face" } ] })");
    m_Files.Write("Templates/Broken", R"({ "components": [ { "type": "ClipPlayer", "clips": [ "Anim/Nope" ] } ] })");

    engine::SceneObject* original = Resources::LoadTemplate("Templates/Coin");
    ASSERT_NE(original, nullptr);
    // The checks run on a copy, so they also cover that clips, controller and speed are carried
    // over from the template.
    engine::SceneObject* coin = engine::SceneObject::Instantiate(original);
    auto* player = coin->GetComponent<engine::ClipPlayer>();
    auto* animator = coin->GetComponent<engine::StateAnimator>();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->Speed(), 0.5f);
    EXPECT_TRUE(player->Play("Spin"));
    EXPECT_TRUE(animator->Play("Start"));
    // Three frames advance game time by 0.5 s, as the first one poses the start. Spin turns half
    // of 180, which is 90 degrees; the animator runs at speed 0.5, so Bounce is at 0.25 s and y is
    // 4 * 0.25 = 1.
    Step(3);
    const glm::vec3 faceAngles = coin->GetTransform()->Find("Face")->GetLocalEulerAngles();
    // The angle is compared with a tolerance because it may not come back bit for bit after being
    // stored as a rotation.
    EXPECT_NEAR(faceAngles.z, 90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(coin->GetTransform()->GetLocalPosition().y, 1.0f);

    ClearLog();
    EXPECT_EQ(Resources::LoadTemplate("Templates/Broken"), nullptr);
    ASSERT_EQ(LogLines().size(), 1u);
    // The line must name the template file and the field inside it, since that is where the bad
    // reference is written.
    EXPECT_NE(LogLines()[0].find(R"(Templates/Broken.json: components[0].clips[0]: no clip asset at "Anim/Nope")"),
        std::string::npos)
        << LogLines()[0];
}

} // namespace

/*
 * Tests loading scene objects with render components from JSON templates, once with good data and
 * once with a table of faulty ones. The good template goes through the whole path: the text is
 * written under a resource path, LoadTemplate parses it into an original, Instantiate copies that,
 * and the copy's components are compared with the numbers in the JSON. The faulty ones stop at
 * LoadTemplate, which has to return null and log a single line giving the file and the path of the
 * field. The component types have to be registered before the first load, which the fixture's
 * constructor does.
 */
#include "engine/core/Resources.h"
#include "engine/render/BendDeformer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderComponentTypes.h"

#include "tests/support/EngineFixture.h"
#include "tests/support/TempResources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Resources;
using engine::SceneObject;
using tesk::test::TempResources;

class RenderTemplateTest : public tesk::test::EngineFixture {
protected:
    RenderTemplateTest()
    {
        // Templates name their components by strings such as "MeshRenderer"; registering the types
        // first is what lets LoadTemplate resolve those names.
        engine::RegisterRenderComponentTypes();
        Step();
    }

    // Writes the templates that LoadTemplate reads. Paths are given without an extension; the log
    // shows them with ".json" added.
    TempResources m_Files;
};

TEST_F(RenderTemplateTest, ATemplateCarriesItsMeshMaterialBendAndBurst)
{
    // One template covers three mesh kinds, a material with and without a texture, a mesh with no
    // material at all, a bend and a burst. The children are looked up by name further down, so the
    // names here and there must agree.
    m_Files.Write("Pieces/Sticker", R"({
        "name": "Sticker",
        "components": [
            { "type": "MeshRenderer",
              "mesh": { "type": "extrudedOutline", "points": [[0, 0], [2, 0], [2, 1], [1, 2], [0, 1]],
                        "depth": 0.1, "segments": 6 },
              "material": { "color": [1, 0.5, 0.25, 1], "texture": "Sprites/Star" } },
            { "type": "BendDeformer", "angle": 60, "axis": "z" } ],
        "children": [
            { "name": "Shadow", "components": [ { "type": "MeshRenderer", "mesh": { "type": "plane", "size": [2, 1] } } ] },
            { "name": "Base", "components": [ { "type": "MeshRenderer", "mesh": { "type": "box", "size": [1, 2, 3] },
                                                "material": { "color": [0, 0, 1, 0.5] } } ] },
            { "name": "Sparks", "components": [ { "type": "ParticleEffect", "count": 12, "lifetime": 0.8,
                "speed": 3, "size": 0.2, "colorStart": [1, 1, 0, 1], "colorEnd": [1, 0, 0, 0] } ] } ] })");

    const SceneObject* original = Resources::LoadTemplate("Pieces/Sticker");
    // On failure this shows the loader's own message; the emptiness check keeps the index valid
    // when nothing was logged.
    ASSERT_NE(original, nullptr) << (LogLines().empty() ? "" : LogLines()[0]);
    // The original is const and stays as loaded; the tests below look at the copy, and go back to
    // the original just to compare mesh pointers.
    SceneObject* sticker = SceneObject::Instantiate(original);
    Step();

    const auto* renderer = sticker->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetMaterial().color, glm::vec4(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(renderer->GetMaterial().texture, "Sprites/Star");
    // The outline spans 0 to 2 in x and in y, its tip being the point (1, 2), and the depth of 0.1
    // is split evenly about z = 0. GetMesh gives the flat shape: the bounds show nothing of the 60
    // degree bend.
    const engine::Bounds bounds = engine::ComputeBounds(renderer->GetMesh()->positions);
    EXPECT_EQ(bounds.min, glm::vec3(0, 0, -0.05f));
    EXPECT_EQ(bounds.max, glm::vec3(2, 2, 0.05f));
    // Compares addresses, not contents: an equal mesh duplicated for the copy would fail here.
    EXPECT_EQ(renderer->GetMesh().get(), original->GetComponent<engine::MeshRenderer>()->GetMesh().get())
        << "copies share the template's mesh";

    const auto* bend = sticker->GetComponent<engine::BendDeformer>();
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(bend->GetAngle(), 60.0f);
    EXPECT_EQ(bend->GetAxis(), engine::BendAxis::Z);
    EXPECT_TRUE(renderer->IsDeformed()) << "the copy is drawn bent from its first frame";

    const auto* shadow = sticker->GetTransform()->Find("Shadow")->GetSceneObject()->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(shadow, nullptr);
    // A plane of size [2, 1] lies in x and y and has no thickness, hence the 0 in z.
    EXPECT_EQ(engine::ComputeBounds(shadow->GetMesh()->positions).Size(), glm::vec3(2, 1, 0));
    // The shadow's JSON has no material, so these are the defaults: opaque white and no texture.
    EXPECT_EQ(shadow->GetMaterial().color, glm::vec4(1.0f));
    EXPECT_TRUE(shadow->GetMaterial().texture.empty());

    const auto* base = sticker->GetTransform()->Find("Base")->GetSceneObject()->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(engine::ComputeBounds(base->GetMesh()->positions).Size(), glm::vec3(1, 2, 3));
    EXPECT_EQ(base->GetMaterial().color, glm::vec4(0, 0, 1, 0.5f));

    // Not const like the other components, because Play is called on it below.
    auto* sparks = sticker->GetTransform()->Find("Sparks")->GetSceneObject()->GetComponent<engine::ParticleEffect>();
    ASSERT_NE(sparks, nullptr);
    const engine::ParticleSettings& settings = sparks->GetSettings();
    EXPECT_EQ(settings.count, 12);
    EXPECT_EQ(settings.lifetime, 0.8f);
    EXPECT_EQ(settings.speed, 3.0f);
    EXPECT_EQ(settings.size, 0.2f);
    EXPECT_EQ(settings.colorStart, glm::vec4(1, 1, 0, 1));
    EXPECT_EQ(settings.colorEnd, glm::vec4(1, 0, 0, 0));
    // Playing the copy shows that the count read from the JSON reaches the burst itself and not
    // just the settings.
    sparks->Play();
    EXPECT_EQ(sparks->Particles().size(), 12u);
}

TEST_F(RenderTemplateTest, ABadFieldFailsTheLoadWithOneLineNamingFileAndField)
{
    // The component is the JSON of the template's sole component, which is why the expected texts
    // start with components[0]. The expected text is what follows the file name in the log line.
    struct Case {
        const char* component;
        const char* expected;
    };
    // Each entry has one fault, so the field to be named is unambiguous. In the crossing outline,
    // edge 0 runs from (0, 0) to (2, 2) and edge 2 from (2, 0) to (0, 1); they meet at (2/3, 2/3).
    // The three points on one line pass the count check but enclose nothing, and a fault inside a
    // list is reported with its index, as in points[1].
    const Case cases[] = {
        {R"({ "type": "MeshRenderer", "mesh": { "type": "extrudedOutline", "points": [[0, 0], [1, 0]], "depth": 1 } })",
            "components[0].mesh.points: degenerate outline: needs at least 3 points, got 2"},
        {R"({ "type": "MeshRenderer", "mesh": { "type": "extrudedOutline", "points": [[0, 0], [2, 2], [2, 0], [0, 1]], "depth": 1 } })",
            "components[0].mesh.points: degenerate outline: edges 0 and 2 cross"},
        {R"({ "type": "MeshRenderer", "mesh": { "type": "extrudedOutline", "points": [[0, 0], [1, 1], [2, 2]], "depth": 1 } })",
            "components[0].mesh.points: degenerate outline: encloses no area"},
        {R"({ "type": "MeshRenderer", "mesh": { "type": "extrudedOutline", "points": [[0, 0], [1], [0, 1]], "depth": 1 } })",
            "components[0].mesh.points[1]: expected an array of 2 numbers"},
        {R"({ "type": "MeshRenderer", "mesh": { "type": "extrudedOutline", "points": [[0, 0], [1, 0], [0, 1]], "depth": 0 } })",
            "components[0].mesh.depth: must be positive"},
        {R"({ "type": "MeshRenderer", "mesh": { "type": "extrudedOutline", "points": [[0, 0], [1, 0], [0, 1]], "depth": 1, "segments": 0 } })",
            "components[0].mesh.segments: segments must be 1 to 4096, got 0"},
        {R"({ "type": "MeshRenderer", "mesh": { "type": "sphere" } })", "components[0].mesh.type: unknown mesh type \"sphere\""},
        {R"({ "type": "MeshRenderer", "mesh": { "type": "box", "size": [1, -1, 1] } })", "components[0].mesh.size: every side must be positive"},
        {R"({ "type": "MeshRenderer", "mesh": { "type": "plane", "size": [1, 1, 1] } })", "components[0].mesh.size: expected an array of 2 numbers"},
        {R"({ "type": "MeshRenderer" })", "components[0].mesh: missing"},
        {R"({ "type": "MeshRenderer", "mesh": { "type": "box", "size": [1, 1, 1] }, "material": { "color": "red" } })",
            "components[0].material.color: expected an array of 4 numbers"},
        {R"({ "type": "BendDeformer", "axis": "w" })", "components[0].axis: expected \"x\", \"y\" or \"z\", got \"w\""},
        {R"({ "type": "BendDeformer", "angle": 720 })", "components[0].angle: must be -360 to 360 degrees"},
        {R"({ "type": "ParticleEffect", "count": 0, "lifetime": 1, "speed": 1, "size": 1 })", "components[0].count: must be 1 to 4096, got 0"},
        {R"({ "type": "ParticleEffect", "count": 5, "lifetime": -1, "speed": 1, "size": 1 })", "components[0].lifetime: must be positive"},
        {R"({ "type": "ParticleEffect", "count": 5, "lifetime": 1, "size": 1 })", "components[0].speed: missing"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A path of its own for each case, Pieces/Bad0, Pieces/Bad1 and so on, ties the log line
        // to the file just loaded.
        const std::string path = "Pieces/Bad" + std::to_string(i);
        // These templates have no name field, and that must not add a second line to the log.
        m_Files.Write(path, std::string(R"({ "components": [ )") + cases[i].component + " ] }");
        ClearLog();
        EXPECT_EQ(Resources::LoadTemplate(path), nullptr) << path;
        // ASSERT, because the next check indexes the first line; a wrong number of lines ends the
        // test and leaves the remaining cases unrun.
        ASSERT_EQ(LogLines().size(), 1u) << path;
        EXPECT_NE(LogLines()[0].find(path + ".json: " + cases[i].expected), std::string::npos)
            << LogLines()[0] << "\n  expected: " << cases[i].expected;
    }
}

} // namespace

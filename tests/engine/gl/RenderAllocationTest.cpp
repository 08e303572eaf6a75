// Counts every heap allocation of the program, to show that the renderer's drawing of a steady
// frame makes none. Mesa's software driver allocates inside its own draw calls: those are told apart
// and recorded, not ours to mend. The counting serves the whole program, so it runs apart from the
// other tests.

#include "tests/engine/gl/GlFixture.h"
#include "tests/support/CountingAllocator.h"

#include "engine/render/BlurVolume.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/TextLabel.h"

namespace {

using engine::ClearMode;
using engine::RenderMode;

using RenderAllocationTest = tesk::test::GlFixture;

TEST_F(RenderAllocationTest, SteadyFrameAllocatesNothing)
{
    ASSERT_TRUE(Ready());
    MakeCamera("Main", 0.0f, ClearMode::Color, {0, 0, 0, 1})->GetTransform()->SetPosition({0, 0, -10});
    auto box = std::make_shared<const engine::MeshData>(engine::MakeBox({0.5f, 0.5f, 0.5f}));
    for (int i = 0; i < 20; ++i) {
        engine::SceneObject* object = engine::SceneObject::Create("Box");
        object->GetTransform()->SetPosition({i * 0.3f - 3.0f, 0, 0});
        object->AddComponent<engine::MeshRenderer>(box, engine::Material{{1, 0.5f, 0, 1}, {}});
    }
    auto* canvas = MakeCanvas("Canvas", RenderMode::ScreenSpaceOverlay, 0);
    MakeImage(*canvas, "Bar", {1, 1, 1, 1}, {0, 0.9f}, {0.5f, 1});
    auto* label = MakeChild(*canvas, "Caption", {0, 0}, {1, 0.2f})->AddComponent<engine::TextLabel>();
    label->SetText("Level 3");
    label->SetFontSize(20);
    engine::SceneObject::Create("BlurVolume")->AddComponent<engine::BlurVolume>();
    engine::SceneObject::Create("Burst")->AddComponent<engine::ParticleEffect>()->Play();
    Step(3);
    // Mesa's drivers are its "_dri.so" modules.
    tesk::test::AllocationWindow window("_dri.so");
    Renderer().DrawFrame();
    Renderer().DrawFrame();
    const long driver = window.CountInside();
    EXPECT_EQ(window.Count() - driver, 0);
    RecordProperty("driver_allocations", static_cast<int>(driver));
    EXPECT_GT(Renderer().LastFrame().meshes, 0);
    EXPECT_GT(Renderer().LastFrame().uiQuads, 3);
}

} // namespace

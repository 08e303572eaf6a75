/*
 * Checks which UI images a raycast at a screen point reports, and in what order. Each test builds
 * a small scene from the builders in UiScene.h, then compares the names returned by HitsAt, front
 * first, with an exact list, so an extra hit fails as surely as a missing one. The fixture fixes
 * the screen at 1000 x 1000, which puts the centre at (500, 500) and lets the expected edges be
 * worked out by hand. The tests cover ordering, the settings that block a hit, turned and scaled
 * rectangles, the three canvas render modes, and objects that are copied or destroyed.
 */
#include "engine/ui/EventSystem.h"

#include "engine/render/Camera.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Mask.h"
#include "tests/engine/ui/UiScene.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using engine::Camera;
using engine::Canvas;
using engine::GroupAlpha;
using engine::Image;
using engine::LayoutRect;
using engine::Mask;
using engine::RenderMode;
using engine::SceneObject;
using tesk::test::Centred;
using tesk::test::Full;
using tesk::test::HitNames;
using Names = std::vector<std::string>;

// A 1000 x 1000 screen and an event system; canvases are overlays unless a test says otherwise.
class RaycastTest : public tesk::test::EngineFixture {
protected:
    // The screen size is set and a frame stepped before any canvas exists, so every test lays out
    // against 1000 x 1000.
    RaycastTest()
    {
        Platform().SetScreen(1000, 1000, 160.0f);
        Step();
        events = tesk::test::MakeEventSystem();
    }

    // Leaves the full records in the hits member, so a test can look at hits[0] after checking the
    // names. They belong to the latest point only: the next call replaces them.
    Names HitsAt(glm::vec2 point)
    {
        engine::PointerEvent pointer;
        pointer.position = point;
        events->RaycastAll(pointer, hits);
        return HitNames(hits);
    }

    // Orthographic, so the size of a canvas on screen does not depend on its distance from the
    // camera.
    Camera* MakeCamera(const std::string& name, glm::vec3 position)
    {
        SceneObject* object = SceneObject::Create(name);
        object->GetTransform()->SetPosition(position);
        auto* camera = object->AddComponent<Camera>();
        camera->SetOrthographic(true);
        return camera;
    }

    engine::EventSystem* events = nullptr;
    std::vector<engine::UiHit> hits;
};

TEST_F(RaycastTest, HitsComeFrontToBack)
{
    // Made first but sorted above: sorting order, not creation, puts a canvas in front.
    Canvas* popup = tesk::test::MakeCanvas("Popup", 5);
    // Spans 350 to 650 on both axes, so it covers the centre but not x = 300.
    tesk::test::MakeImage(popup->GetSceneObject(), "Dialog", Centred({300.0f, 300.0f}));
    Canvas* back = tesk::test::MakeCanvas("Back", 0);
    Image* backdrop = tesk::test::MakeImage(back->GetSceneObject(), "Backdrop", Full());
    Image* panel = tesk::test::MakeImage(backdrop->GetSceneObject(), "Panel", Centred({600.0f, 600.0f}));
    tesk::test::MakeImage(panel->GetSceneObject(), "Button", Centred({200.0f, 200.0f}));
    tesk::test::MakeImage(backdrop->GetSceneObject(), "Later", Centred({100.0f, 100.0f}));

    // All five rectangles contain the centre. Within a canvas a child is in front of its parent
    // and a later sibling is in front of an earlier one with its whole subtree, so Later beats
    // Button although Button is nested deeper.
    EXPECT_EQ(HitsAt({500.0f, 500.0f}), (Names{"Dialog", "Later", "Button", "Panel", "Backdrop"}));
    // Panel spans 200 to 800 and Button 400 to 600, so x = 300 reaches Panel and the Backdrop
    // behind it, but not Button.
    EXPECT_EQ(HitsAt({300.0f, 500.0f}), (Names{"Panel", "Backdrop"}));
    EXPECT_EQ(HitsAt({10.0f, 10.0f}), (Names{"Backdrop"}));
    // Stops the test here if there are no hits, since the next lines index the first one.
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].canvas.Get(), back);
    // On an overlay canvas the world position is the screen point itself, with z 0.
    EXPECT_EQ(hits[0].worldPosition, glm::vec3(10.0f, 10.0f, 0.0f));
    // Off the screen nothing is drawn, so nothing is hit.
    EXPECT_EQ(HitsAt({-5.0f, 500.0f}), Names{});
}

TEST_F(RaycastTest, OverlaysComeFirstThenCamerasByDepthThenSortingOrder)
{
    Camera* lower = MakeCamera("Lower", {0.0f, 0.0f, -10.0f});
    Camera* upper = MakeCamera("Upper", {100.0f, 0.0f, -10.0f});
    upper->SetDepth(1.0f);
    // Every image fills its canvas, so all of them contain the tested point and only the ordering
    // rules decide the result.
    const auto cameraCanvas = [](const std::string& name, Camera* camera, int order) {
        Canvas* canvas = tesk::test::MakeCanvas(name, order);
        canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas->SetCamera(camera);
        tesk::test::MakeImage(canvas->GetSceneObject(), name + " image", Full());
        return canvas;
    };
    // Has the highest sorting order of all, 50, yet is expected last: the camera's depth is
    // compared first, and sorting order only decides between canvases of the same camera.
    cameraCanvas("Lower high", lower, 50);
    cameraCanvas("Upper low", upper, 0);
    cameraCanvas("Upper high", upper, 3);
    // Its order is below that of every camera canvas, and it must still come before them.
    Canvas* overlay = tesk::test::MakeCanvas("Overlay", -10);
    tesk::test::MakeImage(overlay->GetSceneObject(), "Overlay image", Full());
    // Among equals the later-made canvas is drawn later, so it is in front.
    Canvas* later = tesk::test::MakeCanvas("Later overlay", -10);
    tesk::test::MakeImage(later->GetSceneObject(), "Later overlay image", Full());

    EXPECT_EQ(HitsAt({500.0f, 500.0f}),
        (Names{"Later overlay image", "Overlay image", "Upper high image", "Upper low image", "Lower high image"}));
}

// A 200 x 200 target in the middle of a 400 x 400 holder; each case changes one thing.
TEST_F(RaycastTest, WhatKeepsAGraphicFromBeingHit)
{
    // One row of the table: change edits the finished scene just before the raycast, and hit says
    // whether Target should still be reported. The holder is a bare rectangle with no image, so it
    // never appears in the names itself.
    struct Case {
        const char* name;
        std::function<void(Canvas*, SceneObject* holder, Image* target)> change;
        bool hit;
    };
    const Case cases[] = {
        {"nothing", [](Canvas*, SceneObject*, Image*) {}, true},
        {"target inactive", [](Canvas*, SceneObject*, Image* t) { t->GetSceneObject()->SetActive(false); }, false},
        {"holder inactive", [](Canvas*, SceneObject* h, Image*) { h->SetActive(false); }, false},
        {"image disabled", [](Canvas*, SceneObject*, Image* t) { t->SetEnabled(false); }, false},
        {"image takes no rays", [](Canvas*, SceneObject*, Image* t) { t->SetRaycastTarget(false); }, false},
        {"transparent image", [](Canvas*, SceneObject*, Image* t) { t->SetColor({1.0f, 1.0f, 1.0f, 0.0f}); }, true},
        {"group above lets rays through",
            [](Canvas*, SceneObject* h, Image*) { h->AddComponent<GroupAlpha>()->SetBlocksRaycasts(false); }, false},
        {"that group disabled",
            [](Canvas*, SceneObject* h, Image*) {
                // The same blocking setting as the case before, but a disabled group has no say,
                // so the target is hit again.
                auto* group = h->AddComponent<GroupAlpha>();
                group->SetBlocksRaycasts(false);
                group->SetEnabled(false);
            },
            true},
        {"group above at alpha 0", [](Canvas*, SceneObject* h, Image*) { h->AddComponent<GroupAlpha>()->SetAlpha(0.0f); }, true},
        {"mask above, point outside it",
            [](Canvas*, SceneObject* h, Image* t) {
                // The holder moves 300 right and now spans x 600 to 1000, while the target moves
                // 300 back and stays at 400 to 600. The point at 500 is therefore inside the
                // target but outside the mask.
                h->AddComponent<Mask>();
                h->GetComponent<LayoutRect>()->SetAnchoredPosition({300.0f, 0.0f});
                t->GetLayoutRect()->SetAnchoredPosition({-300.0f, 0.0f});
            },
            false},
        {"same, mask disabled",
            [](Canvas*, SceneObject* h, Image* t) {
                // The same geometry as above, which shows that the miss came from the mask and not
                // from moving the rectangles.
                h->AddComponent<Mask>()->SetEnabled(false);
                h->GetComponent<LayoutRect>()->SetAnchoredPosition({300.0f, 0.0f});
                t->GetLayoutRect()->SetAnchoredPosition({-300.0f, 0.0f});
            },
            true},
        {"mask above, point inside it", [](Canvas*, SceneObject* h, Image*) { h->AddComponent<Mask>(); }, true},
        {"target scaled to nothing", [](Canvas*, SceneObject*, Image* t) { t->GetTransform()->SetLocalScale(glm::vec3(0.0f)); }, false},
        {"holder flattened to x and y 0",
            [](Canvas*, SceneObject* h, Image*) { h->GetTransform()->SetLocalScale({0.0f, 0.0f, 1.0f}); }, false},
        {"holder with z scale 0 only", [](Canvas*, SceneObject* h, Image*) { h->GetTransform()->SetLocalScale({1.0f, 1.0f, 0.0f}); }, true},
        {"target with inverted anchors",
            [](Canvas*, SceneObject*, Image* t) {
                // With no size delta the width is the anchor span times the parent's width, (0 -
                // 1) x 400 = -400. A rectangle of negative size is not hit.
                t->GetLayoutRect()->SetAnchorMin({1.0f, 1.0f});
                t->GetLayoutRect()->SetAnchorMax({0.0f, 0.0f});
                t->GetLayoutRect()->SetSizeDelta({0.0f, 0.0f});
            },
            false},
        {"canvas disabled", [](Canvas* c, SceneObject*, Image*) { c->SetEnabled(false); }, false},
        {"canvas object inactive", [](Canvas* c, SceneObject*, Image*) { c->GetSceneObject()->SetActive(false); }, false},
    };
    // Each case gets a fresh canvas, so no change leaks into the next one. The check does not stop
    // the loop, and the case name in the message tells which row failed.
    for (const Case& c : cases) {
        Canvas* canvas = tesk::test::MakeCanvas("Canvas");
        SceneObject* holder = tesk::test::MakeRect(canvas->GetSceneObject(), "Holder", Centred({400.0f, 400.0f}))->GetSceneObject();
        Image* target = tesk::test::MakeImage(holder, "Target", Centred({200.0f, 200.0f}));
        c.change(canvas, holder, target);
        EXPECT_EQ(HitsAt({500.0f, 500.0f}), c.hit ? Names{"Target"} : Names{}) << c.name;
        // Destroying the canvas takes the holder and target with it. The step lets that finish
        // before the next case builds its own.
        SceneObject::Destroy(canvas->GetSceneObject());
        Step();
    }
}

TEST_F(RaycastTest, TurnedAndScaledElementsAreHitWhereTheyAreDrawn)
{
    Canvas* canvas = tesk::test::MakeCanvas("Canvas");
    Image* bar = tesk::test::MakeImage(canvas->GetSceneObject(), "Bar", Centred({200.0f, 40.0f}));
    // The bar now spans x 480 to 520 and y 400 to 600. Both points below would give the opposite
    // answer if the turn were ignored.
    bar->GetTransform()->SetLocalEulerAngles({0.0f, 0.0f, 90.0f}); // now tall and thin
    EXPECT_EQ(HitsAt({500.0f, 590.0f}), Names{"Bar"});
    EXPECT_EQ(HitsAt({590.0f, 500.0f}), Names{});

    bar->GetTransform()->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
    // Doubles the 200 width to 400, so the right edge is at 500 + 200 = 700, between the next two
    // points.
    bar->GetTransform()->SetLocalScale({2.0f, 2.0f, 1.0f});
    EXPECT_EQ(HitsAt({695.0f, 500.0f}), Names{"Bar"});
    EXPECT_EQ(HitsAt({705.0f, 500.0f}), Names{});
}

TEST_F(RaycastTest, CameraSpaceCanvasIsHitThroughItsCamera)
{
    Camera* camera = MakeCamera("Camera", {20.0f, 0.0f, -10.0f});
    // The canvas fills this viewport, x 0 to 500, so its upper-right quarter starts at x 250 and y
    // 500. That contains (400, 900) but not (100, 100).
    camera->SetViewport(engine::Rect{0.0f, 0.0f, 0.5f, 1.0f}); // the left half of the screen
    Canvas* canvas = tesk::test::MakeCanvas("Canvas");
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetCamera(camera);
    // The upper-right quarter of the canvas, and 200 units past its right edge.
    tesk::test::MakeImage(canvas->GetSceneObject(), "Upper right",
        tesk::test::RectSpec{{0.5f, 0.5f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {0.0f, 0.0f}, {200.0f, 0.0f}});

    EXPECT_EQ(HitsAt({400.0f, 900.0f}), Names{"Upper right"});
    ASSERT_EQ(hits.size(), 1u);
    // The camera stands at z -10, so the plane is at -10 + 100 = 90.
    EXPECT_NEAR(hits[0].worldPosition.z, 90.0f, 1e-3f); // on the canvas plane, 100 in front
    // Distance counts from the near clip plane, not from the camera's position.
    EXPECT_NEAR(hits[0].distance, 100.0f - camera->GetNearClipPlane(), 1e-3f);
    EXPECT_EQ(HitsAt({100.0f, 100.0f}), Names{});
    // Outside its camera's viewport a canvas is not drawn, whatever its elements reach.
    EXPECT_EQ(HitsAt({600.0f, 900.0f}), Names{});
    // With its camera inactive the canvas is no longer hit, even at the point that worked before.
    camera->GetSceneObject()->SetActive(false);
    EXPECT_EQ(HitsAt({400.0f, 900.0f}), Names{});
}

TEST_F(RaycastTest, WorldSpaceCanvasIsHitThroughTheMainCamera)
{
    Canvas* canvas = tesk::test::MakeCanvas("Sign");
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->GetTransform()->SetPosition({0.0f, 0.0f, 10.0f});
    // World units here, not pixels: the sign reaches 2 units to each side of its centre.
    canvas->GetLayoutRect()->SetSizeDelta({4.0f, 4.0f});
    tesk::test::MakeImage(canvas->GetSceneObject(), "Face", Full());
    EXPECT_EQ(HitsAt({500.0f, 500.0f}), Names{}); // no camera sees it yet

    SceneObject* eye = SceneObject::Create("Main");
    // The canvas is given no camera of its own, so the tag is what lets the raycast find this one.
    eye->SetTag(Camera::kMainCameraTag);
    eye->AddComponent<Camera>()->SetFieldOfView(90.0f);
    EXPECT_EQ(HitsAt({500.0f, 500.0f}), Names{"Face"});
    // At depth 10 with a 90 degree view, 2 world units are 100 pixels from the centre.
    EXPECT_EQ(HitsAt({595.0f, 500.0f}), Names{"Face"});
    EXPECT_EQ(HitsAt({605.0f, 500.0f}), Names{});
    // Behind the camera it is not hit.
    canvas->GetTransform()->SetPosition({0.0f, 0.0f, -10.0f});
    EXPECT_EQ(HitsAt({500.0f, 500.0f}), Names{});
}

TEST_F(RaycastTest, GoneAndCopiedElementsAreHitAsTheyAreNow)
{
    Canvas* canvas = tesk::test::MakeCanvas("Canvas");
    Image* original = tesk::test::MakeImage(canvas->GetSceneObject(), "Original", Full());
    // The copy becomes the last child of the canvas and so lies in front of the original. Holding
    // it in a Ref lets the final check ask whether it still exists, which a raw pointer could not
    // tell.
    const engine::Ref<SceneObject> copy = SceneObject::Instantiate(original->GetSceneObject(), canvas->GetTransform());
    EXPECT_EQ(HitsAt({500.0f, 500.0f}), (Names{"Original(Clone)", "Original"}));

    // From here on the original pointer must not be used. The copy is independent and stays
    // hittable.
    SceneObject::Destroy(original->GetSceneObject());
    Step();
    EXPECT_EQ(HitsAt({500.0f, 500.0f}), Names{"Original(Clone)"});
    SceneObject::Destroy(canvas->GetSceneObject());
    Step();
    EXPECT_EQ(HitsAt({500.0f, 500.0f}), Names{});
    EXPECT_FALSE(copy); // went with its canvas
}

} // namespace

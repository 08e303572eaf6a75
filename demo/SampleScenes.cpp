/*
 * Builds the sample's scenes in code and registers each builder under its scene name. Most
 * builders follow one path: AddScreen makes the root with its controller, the canvas and the view;
 * a transition is put on the view and paired with the controller; then panels, labels and buttons
 * go below the view, with taps bound to the controller. The start scene has a DMain in place of a
 * controller, and the loading screen gets no transition. RegisterSampleScenes has to run before a
 * scene is asked for by name.
 */
#include "demo/SampleScenes.h"

#include "demo/DGameController.h"
#include "demo/DLegacyController.h"
#include "demo/DLoadingController.h"
#include "demo/DMain.h"
#include "demo/DPopupController.h"
#include "demo/DSelectController.h"
#include "demo/DTopController.h"
#include "demo/DTouch.h"
#include "demo/SampleUi.h"
#include "demo/TemplateController.h"

#include "tesk/view/animation/SceneDefaultAnimation.h"
#include "tesk/view/animation/SceneLegacyAnimation.h"
#include "tesk/view/core/Manager.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/anim/UiAnimatedProperties.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"

#include <memory>

namespace demo {

namespace {

using Tesk::View::SceneDefaultAnimation;
using AnimationType = SceneDefaultAnimation::AnimationType;

const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kTitleColor{0.95f, 0.95f, 0.97f, 1.0f};
constexpr glm::vec2 kButtonSize{640.0f, 150.0f};
// Authored length of the clip transition's clips; the framework stretches them to its transition
// duration, so any length works.
constexpr float kClipSeconds = 1.0f;
// Used with both signs by the two clips of BuildLegacy, so showing and hiding cover the same
// distance.
constexpr float kClipRise = 400.0f; // canvas units the clip screen rises by as it shows

// A screen's root, canvas and view: the controller on the first root object, the canvas below it.
template <class T>
T* AddScreen(const char* name, engine::Canvas*& canvas, engine::SceneObject*& view)
{
    // The controller is returned, while canvas and view come back through the reference
    // parameters, whose old values are overwritten. Callers can therefore pass null pointers.
    engine::SceneObject* root = engine::SceneObject::Create(name);
    T* controller = root->AddComponent<T>();
    canvas = AddCanvas(root);
    view = AddView(*canvas);
    return controller;
}

SceneDefaultAnimation* AddDefaultTransition(Tesk::View::Controller& controller, engine::SceneObject& view, AnimationType type)
{
    auto* animation = view.AddComponent<SceneDefaultAnimation>();
    animation->SetAnimationType(type);
    // The animation sits on the view and the controller on the root, so the two have to be linked
    // explicitly.
    Pair(controller, *animation);
    return animation;
}

void AddTitle(engine::SceneObject* parent, const std::string& title, const std::string& hint)
{
    // Both lines hang from the parent's top edge: the title takes 120 to 280 units below it, the
    // hint 300 to 420. The parent must be at least that tall, which matters for the panel in
    // BuildLegacy.
    AddLabel(parent, "Title", Place{{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, -120.0f}, {0.0f, 160.0f}}, title, 110)
        ->SetColor(kTitleColor);
    AddLabel(parent, "Hint", Place{{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, -300.0f}, {-80.0f, 120.0f}}, hint, 44)
        ->SetColor(kTitleColor);
}

// Buttons stacked downwards from the centre.
glm::vec2 Row(int index)
{
    // Index 0 gives 150, then -60, -270 and -480. With buttons 150 high, the step of 210 leaves
    // gaps of 60.
    return {0.0f, 150.0f - static_cast<float>(index) * 210.0f};
}

void BuildStart(engine::Scene)
{
    // The same root, canvas and view as AddScreen makes, written out because DMain is a plain
    // component and not a screen controller.
    engine::SceneObject* root = engine::SceneObject::Create("DMain");
    auto* main = root->AddComponent<DMain>();
    engine::Canvas* canvas = AddCanvas(root);
    engine::SceneObject* view = AddView(*canvas);
    AddPanel(view, "Background", Full(), {0.10f, 0.11f, 0.16f, 1.0f});
    AddTitle(view, "Tesk sample", "starting up");

    engine::Image* track = AddPanel(view, "LoadingSlider", Centred({800.0f, 40.0f}), {0.25f, 0.26f, 0.32f, 1.0f});
    engine::Image* fill = AddPanel(track->GetSceneObject(), "Fill", Full(), {0.30f, 0.75f, 0.45f, 1.0f});
    // The track panel itself becomes the slider and its child is the moving part. It only displays
    // progress, so it takes no input; DMain sets its value each frame.
    auto* slider = track->GetSceneObject()->AddComponent<engine::Slider>();
    slider->SetInteractable(false);
    slider->SetFillRect(fill->GetLayoutRect());
    // Has to be set while the scene is built: DMain::OnStart logs a missing slider, and OnUpdate
    // then has nothing to fill.
    main->SetLoadingSlider(slider);
}

void BuildTop(engine::Scene)
{
    engine::Canvas* canvas = nullptr;
    engine::SceneObject* view = nullptr;
    auto* top = AddScreen<DTopController>(DTopController::SCENE_NAME, canvas, view);
    AddDefaultTransition(*top, *view, AnimationType::Fade);
    AddPanel(view, "Background", Full(), {0.12f, 0.20f, 0.33f, 1.0f});
    AddTitle(view, "DTop", "the main screen: every line of the log shows a callback");
    // Bind ties the tap to this very controller instance, so the handler runs on the screen that
    // owns the button.
    AddButton(view, "PopupButton", Centred(kButtonSize, Row(0)), "Two popups", Bind(top, &DTopController::OnButtonTap));
    AddButton(view, "LegacyButton", Centred(kButtonSize, Row(1)), "Clip transition", Bind(top, &DTopController::OnLegacyButtonTap));
    AddButton(view, "SelectButton", Centred(kButtonSize, Row(2)), "Select", Bind(top, &DTopController::OnSelectTap));
    // Not one of the top screen's own handlers: the template is opened like any new screen would be.
    AddButton(view, "TemplateButton", Centred(kButtonSize, Row(3)), "Screen template",
        [] { Tesk::View::Manager::Add(TemplateController::TEMPLATE_SCENE_NAME); });
}

void BuildSelect(engine::Scene)
{
    engine::Canvas* canvas = nullptr;
    engine::SceneObject* view = nullptr;
    auto* select = AddScreen<DSelectController>(DSelectController::DSELECT_SCENE_NAME, canvas, view);
    // Full screen and sliding in from the right: the one sample screen that the swipe-back takes.
    select->FullScreen = true;
    // The slide direction goes with the swipe to the right that closes the screen.
    AddDefaultTransition(*select, *view, AnimationType::SlideFromRight);
    AddPanel(view, "Background", Full(), {0.20f, 0.14f, 0.30f, 1.0f});
    AddTitle(view, "DSelect", "back key or swipe right to close");
    AddButton(view, "GameButton", Centred(kButtonSize, Row(0)), "Game", Bind(select, &DSelectController::OnGameButtonTap));
    AddButton(view, "PopupButton", Centred(kButtonSize, Row(1)), "Two popups", Bind(select, &DSelectController::OnPopupButtonTap));
}

void BuildGame(engine::Scene)
{
    engine::Canvas* canvas = nullptr;
    engine::SceneObject* view = nullptr;
    auto* game = AddScreen<DGameController>(DGameController::SCENE_NAME, canvas, view);
    // Pairs the fade with the view only; the camera and the cube made further down are separate
    // root objects outside it.
    AddDefaultTransition(*game, *view, AnimationType::Fade);
    // No background: the cube behind the canvas must stay visible.
    AddPanel(view, "TopBar", Place{{0.0f, 1.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {0.0f, 420.0f}}, {0.08f, 0.10f, 0.12f, 0.85f});
    AddTitle(view, "DGame", "drag anywhere to turn the cube");
    // Anchored and pivoted at the bottom centre, so positions are the heights of the buttons'
    // lower edges: 120 to 270 for the loading button and 330 to 480 for the popup button, again 60
    // apart.
    const Place bottom{{0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, kButtonSize};
    Place popups = bottom;
    popups.position = {0.0f, 330.0f};
    Place loading = bottom;
    loading.position = {0.0f, 120.0f};
    AddButton(view, "PopupButton", popups, "Two popups", Bind(game, &DGameController::OnPopupButtonTap));
    AddButton(view, "LoadingButton", loading, "Loading, then top", Bind(game, &DGameController::OnButtonTap));

    // The game sample's own world: its camera replaces the framework's background camera.
    engine::SceneObject* eye = engine::SceneObject::Create("Main Camera");
    // DTouch turns the cube as seen through Camera::Main(), which is looked up by this tag.
    // Without it the drag has no camera and turns nothing.
    eye->SetTag(engine::Camera::kMainCameraTag);
    // Six units back along z from the origin, where the cube stays because no position is set for
    // it.
    eye->GetTransform()->SetPosition({0.0f, 0.0f, -6.0f});
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->SetClearColor({0.16f, 0.18f, 0.22f, 1.0f});
    // Tells the controller about the camera, so that the framework knows this screen brings its
    // own.
    game->SetCamera(camera);

    engine::SceneObject* cube = engine::SceneObject::Create("Cube");
    // Tilted from the start; seen straight on, a box would look like a flat square.
    cube->GetTransform()->SetEulerAngles({20.0f, 30.0f, 0.0f});
    cube->AddComponent<engine::MeshRenderer>(std::make_shared<const engine::MeshData>(engine::MakeBox(glm::vec3(2.0f))),
        engine::Material{{0.95f, 0.60f, 0.20f, 1.0f}, {}});

    engine::SceneObject* touch = engine::SceneObject::Create("DTouch");
    // The drag handler lives on an object of its own and gets the cube's transform handed in, so
    // another object can be made draggable by changing this call alone.
    touch->AddComponent<DTouch>()->SetCube(cube->GetTransform());
}

void BuildPopup(engine::Scene)
{
    engine::Canvas* canvas = nullptr;
    engine::SceneObject* view = nullptr;
    auto* popup = AddScreen<DPopupController>(DPopupController::SCENE_NAME, canvas, view);
    AddDefaultTransition(*popup, *view, AnimationType::Scale);
    engine::Image* panel = AddPanel(view, "Panel", Centred({860.0f, 640.0f}), {0.93f, 0.93f, 0.95f, 1.0f});
    // Starts empty and is filled by DPopupController::OnActive from the request's data. Within the
    // panel's 640 units the text takes heights 40 to 240 and the button -245 to -95, so they do
    // not overlap.
    engine::TextLabel* text = AddLabel(panel->GetSceneObject(), "Text", Centred({760.0f, 200.0f}, {0.0f, 140.0f}), "", 90);
    text->SetColor({0.10f, 0.10f, 0.12f, 1.0f});
    // Without this link the popup still opens and logs, but shows no text.
    popup->SetText(text);
    AddButton(panel->GetSceneObject(), "CloseButton", Centred({560.0f, 150.0f}, {0.0f, -170.0f}), "Close",
        Bind(popup, &DPopupController::CloseTwice));
}

// Both curves run over the same kClipSeconds, so the move and the fade end together: the height
// eases in and out, the alpha changes evenly. The clip is filled here and then handed out as
// const, so players can share it but not alter it.
std::shared_ptr<const engine::AnimationClip> ClipOf(const char* name, float fromY, float toY, float fromAlpha, float toAlpha)
{
    auto clip = std::make_shared<engine::AnimationClip>(name);
    clip->AddCurve("", "anchoredPosition.y", engine::AnimationCurve::Smooth({{0.0f, fromY}, {kClipSeconds, toY}}));
    clip->AddCurve("", "groupAlpha", engine::AnimationCurve::Linear(0.0f, fromAlpha, kClipSeconds, toAlpha));
    return clip;
}

void BuildLegacy(engine::Scene)
{
    engine::Canvas* canvas = nullptr;
    engine::SceneObject* view = nullptr;
    auto* legacy = AddScreen<DLegacyController>(DLegacyController::DLEGACY_SCENE_NAME, canvas, view);
    // The clips first: the transition stretches them when it is created.
    auto* player = view->AddComponent<engine::ClipPlayer>();
    // The two clips mirror each other: "Show" goes from 400 units below and transparent to in
    // place and opaque, and "Hide" starts from exactly there, so no jump appears between them. The
    // framework's transition finds the clips by these names.
    player->AddClip(ClipOf("Show", -kClipRise, 0.0f, 0.0f, 1.0f));
    player->AddClip(ClipOf("Hide", 0.0f, -kClipRise, 1.0f, 0.0f));
    auto* animation = view->AddComponent<Tesk::View::SceneLegacyAnimation>();
    Pair(*legacy, *animation);
    engine::Image* panel = AddPanel(view, "Panel", Centred({900.0f, 900.0f}), {0.16f, 0.30f, 0.24f, 1.0f});
    // Placed inside the panel, not the view, so the title moves along with the panel's top edge.
    AddTitle(panel->GetSceneObject(), "DLegacy", "shown and hidden by the clips \"Show\" and \"Hide\"; back key closes");
}

void BuildLoading(engine::Scene)
{
    engine::Canvas* canvas = nullptr;
    engine::SceneObject* view = nullptr;
    // Everything under its one root: the screen stack keeps only that root across scene changes.
    AddScreen<DLoadingController>(DLoadingController::SCENE_NAME, canvas, view);
    // Catches every press while it shows, so nothing below can be tapped.
    AddPanel(view, "Dim", Full(), {0.0f, 0.0f, 0.0f, 0.75f});
    // Made after the dimming panel, so that it is drawn above it.
    AddLabel(view, "Text", Centred({800.0f, 200.0f}), "Loading...", 90)->SetColor(kWhite);
}

void BuildTemplate(engine::Scene)
{
    engine::Canvas* canvas = nullptr;
    engine::SceneObject* view = nullptr;
    // The least a new screen needs: a controller, a paired transition and some content. A copy
    // also needs its own scene name and a line in RegisterSampleScenes.
    auto* screen = AddScreen<TemplateController>(TemplateController::TEMPLATE_SCENE_NAME, canvas, view);
    AddDefaultTransition(*screen, *view, AnimationType::SlideFromRight);
    AddPanel(view, "Background", Full(), {0.22f, 0.22f, 0.24f, 1.0f});
    AddTitle(view, "Template", "an empty screen: back key closes");
}

} // namespace

void RegisterSampleScenes()
{
    // Makes the property names known that ClipOf animates, "anchoredPosition.y" and "groupAlpha",
    // before a scene with clips can be built.
    engine::RegisterUiAnimatedProperties();
    engine::SceneManager::RegisterScene(kStartSceneName, BuildStart);
    // Registered under the same constants that the controllers pass to Load and Add and return
    // from SceneName, so a name changes in one place only.
    engine::SceneManager::RegisterScene(DTopController::SCENE_NAME, BuildTop);
    engine::SceneManager::RegisterScene(DSelectController::DSELECT_SCENE_NAME, BuildSelect);
    engine::SceneManager::RegisterScene(DGameController::SCENE_NAME, BuildGame);
    engine::SceneManager::RegisterScene(DPopupController::SCENE_NAME, BuildPopup);
    engine::SceneManager::RegisterScene(DLegacyController::DLEGACY_SCENE_NAME, BuildLegacy);
    engine::SceneManager::RegisterScene(DLoadingController::SCENE_NAME, BuildLoading);
    engine::SceneManager::RegisterScene(TemplateController::TEMPLATE_SCENE_NAME, BuildTemplate);
}

} // namespace demo

/*
 * Registers builders that let Resources create ClipPlayer and StateAnimator components from JSON
 * fields. Each builder reads its fields and loads the assets they name first, and adds the
 * component only once nothing is left to parse. Registration has to come before loading an asset
 * that uses either type name.
 */
#include "engine/anim/AnimationComponentTypes.h"

#include "engine/anim/ClipPlayer.h"
#include "engine/anim/StateAnimator.h"
#include "engine/core/Resources.h"

namespace engine {

void RegisterAnimationComponentTypes()
{
    Resources::RegisterComponentType("ClipPlayer", [](SceneObject& object, const JsonReader& fields) {
        // Read whole before the component exists, so a broken entry leaves nothing half-made.
        std::vector<std::shared_ptr<const AnimationClip>> clips;
        if (fields.Has("clips")) {
            for (const JsonReader& entry : fields.Array("clips")) {
                clips.push_back(ReadClipReference(entry));
            }
        }
        // Without a "clips" field the player is still added, just with no clips.
        ClipPlayer* player = object.AddComponent<ClipPlayer>();
        for (auto& clip : clips) {
            player->AddClip(std::move(clip));
        }
    });
    Resources::RegisterComponentType("StateAnimator", [](SceneObject& object, const JsonReader& fields) {
        std::shared_ptr<const AnimatorController> controller;
        if (fields.Has("controller")) {
            // The raw JSON value is inspected because the field may be a path or an inline object.
            const nlohmann::json& value = fields.Node().at("controller");
            if (value.is_string()) {
                const std::string path = value.get<std::string>();
                controller = Resources::Load<AnimatorController>(path);
                if (!controller) {
                    fields.Fail("controller", "no controller asset at \"" + path + "\" (missing or broken)");
                }
            } else {
                // An inline controller is parsed anew on each run of this builder.
                controller = std::make_shared<const AnimatorController>(
                    AnimatorController::FromJson(fields.Object("controller")));
            }
        }
        // Read before AddComponent, so a bad speed leaves no animator behind.
        const float speed = fields.Float("speed", 1.0f);
        StateAnimator* animator = object.AddComponent<StateAnimator>();
        // Still null here when the "controller" field is absent.
        animator->SetController(std::move(controller));
        animator->SetSpeed(speed);
    });
}

} // namespace engine

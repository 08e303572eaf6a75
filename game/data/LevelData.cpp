#include "game/data/LevelData.h"

#include "engine/core/Resources.h"
#include "engine/physics/Collider.h"

#include <cmath>

namespace {

// A reference field: a resource path that must name a loadable asset of type T.
template <class T>
std::shared_ptr<const T> LoadReference(const engine::JsonReader& node, std::string_view key, const std::string& path)
{
    if (path.empty()) {
        node.Fail(key, "empty path");
    }
    auto loaded = engine::Resources::Load<T>(path);
    if (!loaded) {
        node.Fail(key, "\"" + path + "\" is missing or broken");
    }
    return loaded;
}

} // namespace

int ObjectBase::TemplateId() const
{
    const engine::SceneObject* model = Object3D.Get();
    return model ? model->GetInstanceID() : 0;
}

void ObjectBase::ReadObject3D(const engine::JsonReader& root)
{
    object3DPath = root.String("Object3D");
    if (object3DPath.empty()) {
        root.Fail("Object3D", "empty path");
    }
    engine::SceneObject* model = engine::Resources::LoadTemplate(object3DPath);
    if (!model) {
        root.Fail("Object3D", "template \"" + object3DPath + "\" is missing or broken");
    }
    // Pointer input and matching find a piece by the collider on its root: without one, the path
    // names some other template (the framework's, a level file read as a template).
    if (!model->GetComponent<engine::Collider>()) {
        root.Fail("Object3D", "\"" + object3DPath + "\" is not a piece template: its root object has no collider");
    }
    Object3D = model;
}

ShadowObjectData ShadowObjectData::FromJson(const engine::JsonReader& root)
{
    root.RequireObject();
    ShadowObjectData data;
    data.ReadObject3D(root);
    return data;
}

StickerObjectData StickerObjectData::FromJson(const engine::JsonReader& root)
{
    root.RequireObject();
    StickerObjectData data;
    data.ReadObject3D(root);
    // An empty list loads: such a sticker cannot be built, which the level build reports.
    if (root.Has("shadowItemData")) {
        const std::vector<engine::JsonReader> items = root.Array("shadowItemData");
        for (size_t i = 0; i < items.size(); ++i) {
            const std::string path = items[i].AsString();
            // The key carries the index so that a failure names the element: the third bad path is
            // reported as shadowItemData[2].
            const std::string key = "shadowItemData[" + std::to_string(i) + "]";
            data.shadowItemData.push_back(LoadReference<ShadowObjectData>(root, key, path));
            // Pushed together with the asset, so both lists keep the same length and order,
            // repeated paths included.
            data.shadowItemPaths.push_back(path);
        }
    }
    data.sprite = root.String("sprite", "");
    data.spritePath = root.String("spritePath", "");
    return data;
}

Level Level::FromJson(const engine::JsonReader& root)
{
    root.RequireObject();
    Level level;
    level.name = root.File();
    long long stickers = 0; // wide: a count near the integer limit must not overflow the sum
    for (const engine::JsonReader& entry : root.Array("datas")) {
        entry.RequireObject();
        ObjectInGame item;
        item.stickerPath = entry.String("stickerObjectData");
        item.stickerObjectData = LoadReference<StickerObjectData>(entry, "stickerObjectData", item.stickerPath);
        item.countObject = entry.Int("countObject", 1);
        if (item.countObject < 0) {
            entry.Fail("countObject", "must be 0 or more, got " + std::to_string(item.countObject));
        }
        stickers += item.countObject;
        if (stickers > kMaxStickers) {
            entry.Fail("countObject", "the level's stickers pass the limit of " + std::to_string(kMaxStickers));
        }
        item.ratioScaleInGame = entry.Float("ratioScaleInGame", 1.0f);
        if (!std::isfinite(item.ratioScaleInGame) || item.ratioScaleInGame <= 0.0f) {
            entry.Fail("ratioScaleInGame", "must be a finite number above 0");
        }
        level.datas.push_back(std::move(item));
    }
    return level;
}

std::shared_ptr<const Level> LoadLevelAsset(int number)
{
    // The number goes in without padding: 7 gives "Level/Level7".
    return engine::Resources::Load<Level>("Level/Level" + std::to_string(number));
}

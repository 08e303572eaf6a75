#pragma once

#include "engine/core/Json.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

#include <memory>
#include <string>
#include <vector>

// Level data assets: a level lists sticker entries; a sticker description names its model and the
// silhouettes it fits; a silhouette description names its model. All are JSON files under resources/
// that refer to each other by resource path, so a broken reference fails the asset that holds it.

// Base of the two piece descriptions.
class ObjectBase {
public:
    // The model of the piece: a template object. Its instance identity is the piece's identity for
    // matching, one per template file for the run.
    engine::Ref<engine::SceneObject> Object3D;
    std::string object3DPath;

    // The template's identity; 0 when the template is gone.
    int TemplateId() const;

protected:
    // Reads "Object3D" and loads the template it names.
    void ReadObject3D(const engine::JsonReader& root);
};

// A silhouette description.
class ShadowObjectData : public ObjectBase {
public:
    static ShadowObjectData FromJson(const engine::JsonReader& root);
};

// A sticker description.
class StickerObjectData : public ObjectBase {
public:
    // The silhouettes this sticker fits, in order (one may stand more than once).
    std::vector<std::shared_ptr<const ShadowObjectData>> shadowItemData;
    std::vector<std::string> shadowItemPaths;
    // Carried for tools; the game does not read them.
    std::string sprite;
    std::string spritePath;

    static StickerObjectData FromJson(const engine::JsonReader& root);
};

// One entry of a level.
class ObjectInGame {
public:
    std::shared_ptr<const StickerObjectData> stickerObjectData;
    std::string stickerPath;
    int countObject = 1;
    float ratioScaleInGame = 1.0f;
};

class Level {
public:
    // Most stickers a level may hold (the sum of its entries' countObject), each with its
    // silhouette: far above the shipped levels, and the frame of a full board stays far inside a
    // 60 Hz frame without drawing (bench/GameBench).
    static constexpr int kMaxStickers = 100;

    std::vector<ObjectInGame> datas;
    // The resource path it was loaded from, for log lines.
    std::string name;

    static Level FromJson(const engine::JsonReader& root);
};

// Loads "Level/LevelN"; null when absent or broken (a broken file is one log line).
std::shared_ptr<const Level> LoadLevelAsset(int number);

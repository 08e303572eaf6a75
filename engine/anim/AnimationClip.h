#pragma once

#include "engine/anim/AnimatedProperties.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/core/Json.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// What a clip's time does at its end.
enum class WrapMode {
    Once,         // a playing state stops at the end, after posing the last frame
    Loop,         // the time runs on and the pose starts over
    ClampForever, // the time runs on and the last pose stays; the state keeps playing
};

// One animated channel of a clip.
struct ClipCurve {
    // From the animated object by child names: "" is the object itself, "Panel/Title" the child
    // "Title" of its child "Panel".
    std::string path;
    std::string property; // "localPosition.x", as AnimatedProperties resolves it
    AnimatedProperties::Address address;
    AnimationCurve curve;
};

// Keyframed curves over properties of an object and its children, with a length and a frame rate.
// Clips are built once (in code or from a JSON asset) and then shared, unchanged, by every player
// that holds them: std::shared_ptr<const AnimationClip>.
//
// JSON asset (Resources::Load<AnimationClip>("Anim/Show")):
//   { "name": "Show",                     optional; the file's name by default
//     "length": 0.5,                      optional; the last key's time by default
//     "frameRate": 60,                    optional
//     "wrapMode": "once",                 optional: "once", "loop" or "clampForever"
//     "curves": [ { "path": "Panel", "property": "localScale.x",
//                   "interpolation": "smooth",   optional, for every key: "linear" (default) or "smooth"
//                   "keys": [ { "time": 0, "value": 0 },
//                             { "time": 0.5, "value": 1, "inTangent": 0, "outTangent": 0 } ] } ] }
// Smooth keys without tangents get SmoothTangents' tangents.
class AnimationClip {
public:
    explicit AnimationClip(std::string name = {});

    const std::string& Name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }

    // Seconds; unless set, the time of the latest key of any curve.
    float Length() const;
    // A negative length goes back to the latest key's time.
    void SetLength(float seconds) { m_Length = seconds; }

    // Frames per second the clip was authored at (frame-stepped playback reads it).
    float FrameRate() const { return m_FrameRate; }
    void SetFrameRate(float framesPerSecond) { m_FrameRate = framesPerSecond; }

    // The wrap mode that a player's state for this clip starts with.
    WrapMode GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(WrapMode mode) { m_WrapMode = mode; }

    // Adds a curve. Refused, with a log line, when the property is not registered, the path is
    // malformed ("A//B", "/A") or the curve has no key.
    bool AddCurve(std::string path, std::string property, AnimationCurve curve);
    std::span<const ClipCurve> Curves() const { return m_Curves; }

    // Throws AssetError naming the file and field.
    static AnimationClip FromJson(const JsonReader& root);

private:
    std::string m_Name;
    float m_Length = -1.0f;
    float m_FrameRate = 60.0f;
    WrapMode m_WrapMode = WrapMode::Once;
    std::vector<ClipCurve> m_Curves;
};

// A path's segments are child names; empty segments are malformed.
bool IsValidClipPath(std::string_view path);

// A clip named in another asset: a string is a clip asset's path (loaded through Resources), an
// object a clip written inline, which then needs its "name". Throws AssetError naming the field.
std::shared_ptr<const AnimationClip> ReadClipReference(const JsonReader& node);

} // namespace engine

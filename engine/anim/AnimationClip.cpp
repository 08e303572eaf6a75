/*
 * Builds clips from code or JSON, resolving each curve's property name to a registry address as
 * the curve is added. A property therefore has to be registered before a clip that uses it is
 * built. The two ways in differ on bad input: AddCurve logs, leaves the curve out and returns
 * false, while FromJson gives up the whole clip at the first bad field. ReadClipReference sits on
 * top and accepts either an asset path or an inline clip that goes through FromJson.
 */
#include "engine/anim/AnimationClip.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// ReadCurve calls this first for the curve, falling back to linear, then for each key, falling
// back to the curve's mode. In a "smooth" curve a key marked "linear" is thus linear and the rest
// stay smooth. Fail throws, which is why no return follows it.
Interpolation ReadInterpolation(const JsonReader& node, Interpolation fallback)
{
    if (!node.Has("interpolation")) {
        return fallback;
    }
    const std::string text = node.String("interpolation");
    if (text == "linear") {
        return Interpolation::Linear;
    }
    if (text == "smooth") {
        return Interpolation::Smooth;
    }
    node.Fail("interpolation", "expected \"linear\" or \"smooth\", got \"" + text + "\"");
}

WrapMode ReadWrapMode(const JsonReader& node)
{
    if (!node.Has("wrapMode")) {
        return WrapMode::Once;
    }
    const std::string text = node.String("wrapMode");
    if (text == "once") {
        return WrapMode::Once;
    }
    if (text == "loop") {
        return WrapMode::Loop;
    }
    if (text == "clampForever") {
        return WrapMode::ClampForever;
    }
    node.Fail("wrapMode", "expected \"once\", \"loop\" or \"clampForever\", got \"" + text + "\"");
}

// "Anim/Show.json" gives "Show". The size test keeps a file named just ".json" from ending up with
// an empty name.
std::string NameOfFile(const std::string& file)
{
    std::string name = file;
    if (const size_t slash = name.find_last_of('/'); slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    if (name.size() > 5 && name.ends_with(".json")) {
        name.resize(name.size() - 5);
    }
    return name;
}

AnimationCurve ReadCurve(const JsonReader& node)
{
    const Interpolation curveMode = ReadInterpolation(node, Interpolation::Linear);
    const std::vector<JsonReader> keys = node.Array("keys");
    if (keys.empty()) {
        node.Fail("keys", "a curve needs at least one key");
    }
    std::vector<Keyframe> frames;
    std::vector<bool> automatic;
    frames.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        const JsonReader& key = keys[i];
        key.RequireObject();
        Keyframe frame;
        frame.time = key.Float("time");
        frame.value = key.Float("value");
        if (!std::isfinite(frame.time)) {
            key.Fail("time", "expected a finite number");
        }
        // Equal times are refused as well: keys at 0, 0.5 and 0.5 fail on the third. The test on i
        // comes first because frames is still empty for the first key.
        if (i > 0 && !(frame.time > frames.back().time)) {
            key.Fail("time", "keys must be in increasing time");
        }
        frame.interpolation = ReadInterpolation(key, curveMode);
        // One authored tangent makes the key count as authored, and the other defaults to 0:
        // "inTangent": 2 alone gives 2 in and 0 out.
        const bool hasTangents = key.Has("inTangent") || key.Has("outTangent");
        frame.inTangent = key.Float("inTangent", 0.0f);
        frame.outTangent = key.Float("outTangent", 0.0f);
        frames.push_back(frame);
        automatic.push_back(!hasTangents);
    }
    AnimationCurve curve(std::move(frames));
    // Automatic tangents wait until the curve holds all its keys. Keys with authored tangents are
    // skipped, as this would overwrite them.
    for (size_t i = 0; i < automatic.size(); ++i) {
        if (automatic[i]) {
            curve.SmoothTangent(i);
        }
    }
    return curve;
}

} // namespace

bool IsValidClipPath(std::string_view path)
{
    // The object itself is a valid target. Returning early also keeps front and back from being
    // called on an empty view, which is undefined.
    if (path.empty()) {
        return true;
    }
    return path.front() != '/' && path.back() != '/' && path.find("//") == std::string_view::npos;
}

AnimationClip::AnimationClip(std::string name)
    : m_Name(std::move(name))
{
}

float AnimationClip::Length() const
{
    // Only a negative value means unset; a length set to 0 is kept and returned as 0.
    if (m_Length >= 0.0f) {
        return m_Length;
    }
    // Starting at 0 gives a clip without curves a length of 0. Curves ending at 0.3 and 0.5
    // seconds give 0.5.
    float latest = 0.0f;
    for (const ClipCurve& curve : m_Curves) {
        latest = std::max(latest, curve.curve.EndTime());
    }
    return latest;
}

bool AnimationClip::AddCurve(std::string path, std::string property, AnimationCurve curve)
{
    // All three checks run before anything is moved or stored, so a refused curve leaves the clip
    // unchanged.
    const AnimatedProperties::Address address = AnimatedProperties::Resolve(property);
    if (!address.IsValid()) {
        Log::Format("AnimationClip \"{0}\": unknown property \"{1}\"; the curve is left out", m_Name, property);
        return false;
    }
    if (!IsValidClipPath(path)) {
        Log::Format("AnimationClip \"{0}\": malformed path \"{1}\"; the curve is left out", m_Name, path);
        return false;
    }
    if (curve.Empty()) {
        Log::Format("AnimationClip \"{0}\": the curve of \"{1}\" has no key; it is left out", m_Name, property);
        return false;
    }
    m_Curves.push_back({std::move(path), std::move(property), address, std::move(curve)});
    return true;
}

AnimationClip AnimationClip::FromJson(const JsonReader& root)
{
    root.RequireObject();
    AnimationClip clip(root.String("name", NameOfFile(root.File())));
    if (root.Has("length")) {
        const float length = root.Float("length");
        // The negated comparison also catches NaN, for which every ordered comparison is false. A
        // negative length must not get through, since SetLength would take it as unset.
        if (!(length >= 0.0f) || !std::isfinite(length)) {
            root.Fail("length", "expected a finite number of seconds, 0 or more");
        }
        clip.SetLength(length);
    }
    const float frameRate = root.Float("frameRate", 60.0f);
    if (!(frameRate > 0.0f) || !std::isfinite(frameRate)) {
        root.Fail("frameRate", "expected a finite number above 0");
    }
    clip.SetFrameRate(frameRate);
    clip.SetWrapMode(ReadWrapMode(root));
    for (const JsonReader& node : root.Array("curves")) {
        node.RequireObject();
        std::string path = node.String("path", "");
        if (!IsValidClipPath(path)) {
            node.Fail("path", "malformed path \"" + path + "\": child names separated by single '/'");
        }
        std::string property = node.String("property");
        const AnimatedProperties::Address address = AnimatedProperties::Resolve(property);
        if (!address.IsValid()) {
            node.Fail("property", "unknown property \"" + property + "\"");
        }
        // Goes around AddCurve, so its three conditions have to be met here: path and property are
        // checked above, and ReadCurve refuses a curve without keys. That way each failure names
        // its JSON field.
        clip.m_Curves.push_back({std::move(path), std::move(property), address, ReadCurve(node)});
    }
    return clip;
}

std::shared_ptr<const AnimationClip> ReadClipReference(const JsonReader& node)
{
    if (node.Node().is_string()) {
        const std::string path = node.AsString();
        auto clip = Resources::Load<AnimationClip>(path);
        // A failed load comes back as null and is turned into an error on the field that named the
        // clip, so callers never receive a null clip.
        if (!clip) {
            node.Fail({}, "no clip asset at \"" + path + "\" (missing or broken)");
        }
        return clip;
    }
    node.RequireObject();
    // An inline clip has no file name of its own to fall back on.
    node.String("name");
    return std::make_shared<const AnimationClip>(AnimationClip::FromJson(node));
}

} // namespace engine

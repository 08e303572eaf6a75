#pragma once

#include <nlohmann/json.hpp>

#include <glm/glm.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A designer's data error: the message names the file and the field, ready for the log.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one node of a JSON asset and names the file and field in every error:
//   "Level/Level3.json: datas[2].countObject: expected an integer, got \"two\"".
class JsonReader {
public:
    JsonReader(const nlohmann::json& node, std::string file, std::string field = {});

    const nlohmann::json& Node() const { return *m_Node; }
    const std::string& File() const { return m_File; }
    const std::string& Field() const { return m_Field; }

    bool Has(std::string_view key) const;
    // Required fields: throw AssetError when missing or of the wrong type.
    int Int(std::string_view key) const;
    float Float(std::string_view key) const;
    bool Bool(std::string_view key) const;
    std::string String(std::string_view key) const;
    glm::vec3 Vec3(std::string_view key) const;
    glm::vec4 Vec4(std::string_view key) const;
    JsonReader Object(std::string_view key) const;
    std::vector<JsonReader> Array(std::string_view key) const;
    // Optional fields: the fallback when missing; a present field of the wrong type still throws.
    int Int(std::string_view key, int fallback) const;
    float Float(std::string_view key, float fallback) const;
    bool Bool(std::string_view key, bool fallback) const;
    std::string String(std::string_view key, std::string fallback) const;
    glm::vec3 Vec3(std::string_view key, glm::vec3 fallback) const;
    glm::vec4 Vec4(std::string_view key, glm::vec4 fallback) const;

    // This node itself, for arrays of plain values. A float is always finite: a number beyond the
    // float range is an error.
    int AsInt() const;
    float AsFloat() const;
    std::string AsString() const;
    void RequireObject() const;

    [[noreturn]] void Fail(std::string_view key, std::string_view message) const;

private:
    const nlohmann::json& Get(std::string_view key) const;
    std::string Path(std::string_view key) const;

    const nlohmann::json* m_Node;
    std::string m_File;
    std::string m_Field;
};

// Deepest nesting of arrays and objects that an asset may have, far above anything written by hand.
// A deeper text is refused before it is parsed, so no deeper tree is ever built and whatever walks
// a tree (its copy, its comparison, its destruction) stays within a fixed stack.
constexpr int kMaxJsonDepth = 100;

// Parses text as JSON. Any error (bad syntax, a number beyond a double, nesting past
// kMaxJsonDepth) throws AssetError naming the file, the line and column, and where known the field.
nlohmann::json ParseJson(std::string_view text, const std::string& file);

} // namespace engine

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

    // This node itself, for arrays of plain values.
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

// Parses text as JSON; on a syntax error throws AssetError naming file, line and column.
nlohmann::json ParseJson(std::string_view text, const std::string& file);

} // namespace engine

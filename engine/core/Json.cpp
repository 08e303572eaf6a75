/*
 * Reads typed values out of parsed JSON and reports a missing field or a wrong type as an
 * AssetError carrying the file and the dotted path of the field. ParseJson makes the tree, and a
 * JsonReader points at one node of it without owning it, so the tree has to outlive its readers.
 * Reads by key go through Get; numbers and strings are then converted by a temporary reader on the
 * child node, whose path is already complete. That is why the As methods can report under an empty
 * key.
 */
#include "engine/core/Json.h"

#include "engine/core/Format.h"

#include <cmath>
#include <cstdint>

namespace engine {

namespace {

// The text is at most 40 bytes long: a dump of 41 keeps its first 37 and gains three dots, while
// one of exactly 40 passes whole.
std::string Describe(const nlohmann::json& value)
{
    std::string text = value.dump();
    if (text.size() > 40) {
        text = text.substr(0, 37) + "...";
    }
    return text;
}

// Yields the value's own text rather than the name of its type, so a message shows what the file
// holds: a string comes out with its quotes, the number 5 as 5.
std::string TypeName(const nlohmann::json& value)
{
    return value.is_null() ? "null" : Describe(value);
}

} // namespace

// Each reader holds its own copies of the file name and path, so a child stays usable after the
// reader it came from is gone.
JsonReader::JsonReader(const nlohmann::json& node, std::string file, std::string field)
    : m_Node(&node)
    , m_File(std::move(file))
    , m_Field(std::move(field))
{
}

// Field datas[2] with key countObject gives datas[2].countObject. An empty key stands for this
// node itself, and an empty field for the root, whose keys get no leading dot.
std::string JsonReader::Path(std::string_view key) const
{
    if (key.empty()) {
        return m_Field.empty() ? "(root)" : m_Field;
    }
    if (m_Field.empty()) {
        return std::string(key);
    }
    return m_Field + "." + std::string(key);
}

// Leaves by throwing in every case, and callers rely on it: Get dereferences its iterator after
// the check, and AsInt ends without a return.
void JsonReader::Fail(std::string_view key, std::string_view message) const
{
    throw AssetError(m_File + ": " + Path(key) + ": " + std::string(message));
}

void JsonReader::RequireObject() const
{
    if (!m_Node->is_object()) {
        Fail({}, "expected an object, got " + TypeName(*m_Node));
    }
}

// A node that is not an object gives false instead of an error, so the overloads with a fallback
// return the fallback there. A key holding null counts as present, and the typed read that follows
// throws.
bool JsonReader::Has(std::string_view key) const
{
    return m_Node->is_object() && m_Node->contains(key);
}

const nlohmann::json& JsonReader::Get(std::string_view key) const
{
    RequireObject();
    auto it = m_Node->find(key);
    if (it == m_Node->end()) {
        Fail(key, "missing");
    }
    return *it;
}

int JsonReader::Int(std::string_view key) const
{
    return JsonReader(Get(key), m_File, Path(key)).AsInt();
}

float JsonReader::Float(std::string_view key) const
{
    return JsonReader(Get(key), m_File, Path(key)).AsFloat();
}

bool JsonReader::Bool(std::string_view key) const
{
    const nlohmann::json& value = Get(key);
    if (!value.is_boolean()) {
        Fail(key, "expected true or false, got " + TypeName(value));
    }
    return value.get<bool>();
}

std::string JsonReader::String(std::string_view key) const
{
    return JsonReader(Get(key), m_File, Path(key)).AsString();
}

glm::vec3 JsonReader::Vec3(std::string_view key) const
{
    const nlohmann::json& value = Get(key);
    if (!value.is_array() || value.size() != 3) {
        Fail(key, "expected an array of 3 numbers, got " + TypeName(value));
    }
    glm::vec3 result;
    for (int i = 0; i < 3; ++i) {
        // The size check above keeps this index in range. Each element gets a path of its own, so
        // a bad second number in position is reported as position[1].
        result[i] = JsonReader(value[static_cast<size_t>(i)], m_File, Format("{0}[{1}]", Path(key), i)).AsFloat();
    }
    return result;
}

glm::vec4 JsonReader::Vec4(std::string_view key) const
{
    const nlohmann::json& value = Get(key);
    if (!value.is_array() || value.size() != 4) {
        Fail(key, "expected an array of 4 numbers, got " + TypeName(value));
    }
    glm::vec4 result;
    for (int i = 0; i < 4; ++i) {
        result[i] = JsonReader(value[static_cast<size_t>(i)], m_File, Format("{0}[{1}]", Path(key), i)).AsFloat();
    }
    return result;
}

JsonReader JsonReader::Object(std::string_view key) const
{
    JsonReader child(Get(key), m_File, Path(key));
    // Checked on the child, whose path includes the key, so the error names the field and not its
    // parent.
    child.RequireObject();
    return child;
}

std::vector<JsonReader> JsonReader::Array(std::string_view key) const
{
    const nlohmann::json& value = Get(key);
    if (!value.is_array()) {
        Fail(key, "expected an array, got " + TypeName(value));
    }
    std::vector<JsonReader> items;
    items.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // Elements are not checked for type here; the caller's read of each one does that, under a
        // path such as children[0].
        items.emplace_back(value[i], m_File, Format("{0}[{1}]", Path(key), i));
    }
    return items;
}

int JsonReader::Int(std::string_view key, int fallback) const
{
    return Has(key) ? Int(key) : fallback;
}

float JsonReader::Float(std::string_view key, float fallback) const
{
    return Has(key) ? Float(key) : fallback;
}

bool JsonReader::Bool(std::string_view key, bool fallback) const
{
    return Has(key) ? Bool(key) : fallback;
}

std::string JsonReader::String(std::string_view key, std::string fallback) const
{
    return Has(key) ? String(key) : std::move(fallback);
}

glm::vec3 JsonReader::Vec3(std::string_view key, glm::vec3 fallback) const
{
    return Has(key) ? Vec3(key) : fallback;
}

glm::vec4 JsonReader::Vec4(std::string_view key, glm::vec4 fallback) const
{
    return Has(key) ? Vec4(key) : fallback;
}

// Takes a whole number in any notation: 3 and 3.0 both give 3, while 3.5 falls through to the last
// error.
int JsonReader::AsInt() const
{
    const nlohmann::json& value = *m_Node;
    if (value.is_number_unsigned()) {
        // Read as unsigned: a huge value must not wrap around into a small or negative one.
        if (value.get<uint64_t>() > static_cast<uint64_t>(INT32_MAX)) {
            Fail({}, "integer out of range: " + Describe(value));
        }
        return static_cast<int>(value.get<uint64_t>());
    }
    // Also true of unsigned values, so this test has to stay after the unsigned one; otherwise a
    // value above the int64 range would be read as signed.
    if (value.is_number_integer()) {
        const auto wide = value.get<int64_t>();
        if (wide < INT32_MIN || wide > INT32_MAX) {
            Fail({}, "integer out of range: " + Describe(value));
        }
        return static_cast<int>(wide);
    }
    if (value.is_number_float()) {
        // The range first: casting a double beyond the integer range is undefined.
        const double d = value.get<double>();
        // A double holds both limits exactly, so 2147483647.0 passes and 2147483648.0 does not.
        if (d >= INT32_MIN && d <= INT32_MAX && d == std::trunc(d)) {
            return static_cast<int>(d);
        }
    }
    Fail({}, "expected an integer, got " + TypeName(value));
}

float JsonReader::AsFloat() const
{
    const nlohmann::json& value = *m_Node;
    if (!value.is_number()) {
        Fail({}, "expected a number, got " + TypeName(value));
    }
    return value.get<float>();
}

std::string JsonReader::AsString() const
{
    const nlohmann::json& value = *m_Node;
    if (!value.is_string()) {
        Fail({}, "expected a string, got " + TypeName(value));
    }
    return value.get<std::string>();
}

nlohmann::json ParseJson(std::string_view text, const std::string& file)
{
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        // The byte offset points just past the offending character; report its line and column.
        const size_t offset = error.byte > 0 ? std::min(error.byte - 1, text.size()) : 0;
        int line = 1;
        size_t lineStart = 0;
        for (size_t i = 0; i < offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        const size_t column = offset - lineStart + 1;
        std::string what = error.what();
        // nlohmann's text repeats its own position; keep the part after the last "error: ".
        const size_t cut = what.rfind("error: ");
        if (cut != std::string::npos) {
            what = what.substr(cut + 7);
        }
        throw AssetError(Format("{0}: line {1}, column {2}: invalid JSON: {3}", file, line, column, what));
    }
}

} // namespace engine

/*
 * Parses JSON text into a tree and reads checked, typed values out of it, throwing AssetError when
 * either goes wrong. ParseJson first measures the nesting, then runs the library's parser through
 * AssetSax, which builds the tree while tracking the path to the current value, so a syntax error
 * carries line, column and field. JsonReader is a view of one node together with its file name and
 * field path; reading a member makes a further reader with a longer path, so a failure deep down
 * still names its full place. Readers point into the tree and do not own it, so the tree must
 * outlive them.
 */
#include "engine/core/Json.h"

#include "engine/core/Format.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

// Compact JSON of a value, cut to kShown characters. Built piece by piece without recursion and
// stopped at the cut, so a huge value costs no more than a short one.
std::string Describe(const nlohmann::json& value)
{
    constexpr size_t kShown = 40;
    // Cutting before the dump keeps a huge string cheap. A longer string still ends in dots: its
    // 40 bytes plus two quotes make at least 42, which is over the limit checked at the end.
    const auto quoted = [](const std::string& text) {
        // A cut may split a character: replaced, not thrown about.
        return nlohmann::json(text.substr(0, kShown)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    // A container whose closing bracket is still to be written, with the next element to print.
    struct Open {
        const nlohmann::json* node;
        nlohmann::json::const_iterator next;
    };
    // Takes the place of the call stack: the innermost open container is last.
    std::vector<Open> open;
    std::string text;
    // Writes a plain value whole, but only the opening bracket of a container; the loop below
    // writes its elements and its end.
    const auto add = [&](const nlohmann::json& item) {
        if (item.is_structured()) {
            text += item.is_array() ? '[' : '{';
            open.push_back({&item, item.cbegin()});
        } else if (item.is_string()) {
            text += quoted(item.get_ref<const std::string&>());
        } else {
            text += item.dump();
        }
    };
    add(value);
    // For [1,{"a":2}] the rounds append 1, then ,{ then "a":2 then } and ]. An empty container
    // closes in its first round.
    while (!open.empty() && text.size() <= kShown) {
        Open& top = open.back();
        if (top.next == top.node->cend()) {
            text += top.node->is_array() ? ']' : '}';
            open.pop_back();
            continue;
        }
        if (top.next != top.node->cbegin()) {
            text += ',';
        }
        // Stepped on before add runs: add may push onto the stack, which can move its entries and
        // leave top dangling. The copied iterator stays good because the tree itself does not
        // change.
        const auto item = top.next++;
        if (top.node->is_object()) {
            text += quoted(item.key()) + ':';
        }
        add(*item);
    }
    // 37 characters and three dots make 40 again; a text of exactly 40 is shown whole.
    if (text.size() > kShown) {
        text = text.substr(0, kShown - 3) + "...";
    }
    return text;
}

// Gives the shortened value, not the name of its type. The quotes of a string are kept, so "5" in
// place of 5 can be told apart in the message.
std::string TypeName(const nlohmann::json& value)
{
    return value.is_null() ? "null" : Describe(value);
}

} // namespace

// Keeps the address of the node, so a temporary must not be passed in unless the reader is gone
// before it is.
JsonReader::JsonReader(const nlohmann::json& node, std::string file, std::string field)
    : m_Node(&node)
    , m_File(std::move(file))
    , m_Field(std::move(field))
{
}

// An empty key means this node itself. With field "levels[2]", the key "name" gives
// "levels[2].name" and the empty key gives "levels[2]".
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

// Does not return, and callers count on that: Get would otherwise go on to dereference the end
// iterator.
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

// False, not an error, when the node is no object. A member whose value is null does count as
// present.
bool JsonReader::Has(std::string_view key) const
{
    return m_Node->is_object() && m_Node->contains(key);
}

// The object check comes first so that a node of the wrong type is reported as such and not as a
// missing member. The reference returned points into the tree.
const nlohmann::json& JsonReader::Get(std::string_view key) const
{
    RequireObject();
    auto it = m_Node->find(key);
    if (it == m_Node->end()) {
        Fail(key, "missing");
    }
    return *it;
}

// The member gets a reader of its own, so that AsInt, which knows no key, reports the member's
// full path when it fails.
int JsonReader::Int(std::string_view key) const
{
    return JsonReader(Get(key), m_File, Path(key)).AsInt();
}

float JsonReader::Float(std::string_view key) const
{
    return JsonReader(Get(key), m_File, Path(key)).AsFloat();
}

// Strict: 0, 1 and "true" are refused.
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

// The length must match exactly. Each component is read under its own name, so a bad second one in
// "position" is reported as "position[1]".
glm::vec3 JsonReader::Vec3(std::string_view key) const
{
    const nlohmann::json& value = Get(key);
    if (!value.is_array() || value.size() != 3) {
        Fail(key, "expected an array of 3 numbers, got " + TypeName(value));
    }
    glm::vec3 result;
    for (int i = 0; i < 3; ++i) {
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

// Checked here and not at the first read: Has answers false on anything but an object, so reads
// with a fallback would quietly hide a value of the wrong type.
JsonReader JsonReader::Object(std::string_view key) const
{
    JsonReader child(Get(key), m_File, Path(key));
    child.RequireObject();
    return child;
}

// Elements are not checked for type here; each reader does that when it is read. An empty array
// gives an empty list.
std::vector<JsonReader> JsonReader::Array(std::string_view key) const
{
    const nlohmann::json& value = Get(key);
    if (!value.is_array()) {
        Fail(key, "expected an array, got " + TypeName(value));
    }
    std::vector<JsonReader> items;
    items.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        items.emplace_back(value[i], m_File, Format("{0}[{1}]", Path(key), i));
    }
    return items;
}

// As in the other overloads with a fallback, the fallback stands in for an absent member only. One
// that is present but null, of the wrong type or out of range still throws.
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

// Takes whole numbers in any notation: 3 and 3.0 both give 3, while 3.5 and "3" fail. The unsigned
// test must come first, because the library's is_number_integer is true for unsigned values too.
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
        // The comparisons are false for NaN as well, so it ends in the failure below.
        if (d >= INT32_MIN && d <= INT32_MAX && d == std::trunc(d)) {
            return static_cast<int>(d);
        }
    }
    Fail({}, "expected an integer, got " + TypeName(value));
}

// Integers are welcome too. The result is the nearest float, so 16777217 comes back as 16777216.
float JsonReader::AsFloat() const
{
    const nlohmann::json& value = *m_Node;
    if (!value.is_number()) {
        Fail({}, "expected a number, got " + TypeName(value));
    }
    // The range first: a double beyond the float range has no float value.
    const double d = value.get<double>();
    // Written as a negated "within range" so that NaN, for which every such comparison is false,
    // is refused along with values like 1e39.
    if (!(std::fabs(d) <= FLT_MAX)) {
        Fail({}, "number out of range: " + Describe(value));
    }
    return static_cast<float>(d);
}

std::string JsonReader::AsString() const
{
    const nlohmann::json& value = *m_Node;
    if (!value.is_string()) {
        Fail({}, "expected a string, got " + TypeName(value));
    }
    return value.get<std::string>();
}

namespace {

struct TextPosition {
    size_t line;
    size_t column;
};

TextPosition PositionOf(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, offset - lineStart + 1};
}

// Where the text opens its array or object number kMaxJsonDepth + 1 without closing one, or npos.
// The parser sees the same nesting up to its first error, so it never goes deeper than this finds.
size_t TooDeepAt(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    // Brackets inside strings do not nest, so strings are skipped; a backslash skips the character
    // after it, or an escaped quote would seem to end the string. Bracket kinds are not matched
    // up, which is left to the parser.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxJsonDepth) {
                return i;
            }
        } else if ((c == ']' || c == '}') && --depth < 0) {
            return std::string_view::npos; // the parser stops here
        }
    }
    return std::string_view::npos;
}

// Builds the tree as the library's own parser does, and keeps the path to the value being read so
// that an error can name its field. Errors are kept, not thrown, with their offset in the text.
class AssetSax {
public:
    // The tree is written straight into result, which must therefore outlive this object. The
    // false tells the library's builder not to throw.
    explicit AssetSax(nlohmann::json& result)
        : m_Tree(result, false)
    {
    }

    bool null() { return Done(m_Tree.null()); }
    bool boolean(bool value) { return Done(m_Tree.boolean(value)); }
    bool number_integer(nlohmann::json::number_integer_t value) { return Done(m_Tree.number_integer(value)); }
    bool number_unsigned(nlohmann::json::number_unsigned_t value) { return Done(m_Tree.number_unsigned(value)); }
    bool number_float(nlohmann::json::number_float_t value, const std::string& text) { return Done(m_Tree.number_float(value, text)); }
    bool string(std::string& value) { return Done(m_Tree.string(value)); }
    bool binary(nlohmann::json::binary_t& value) { return Done(m_Tree.binary(value)); }
    bool start_object(std::size_t size)
    {
        // Opening a container completes no value, so Done waits for its end. By then its level has
        // been popped, and Done moves the parent on.
        m_Path.push_back({false, 0, {}, false});
        return m_Tree.start_object(size);
    }
    bool key(std::string& name)
    {
        m_Path.back().key = name;
        m_Path.back().hasKey = true;
        return m_Tree.key(name);
    }
    bool end_object()
    {
        m_Path.pop_back();
        return Done(m_Tree.end_object());
    }
    bool start_array(std::size_t size)
    {
        m_Path.push_back({true, 0, {}, false});
        return m_Tree.start_array(size);
    }
    bool end_array()
    {
        m_Path.pop_back();
        return Done(m_Tree.end_array());
    }
    // Called by the parser at its first error; returning false ends the parse.
    bool parse_error(std::size_t offset, const std::string&, const nlohmann::json::exception& error)
    {
        m_ErrorOffset = offset;
        m_ErrorField = Field();
        // The library's text starts with its own tag and, for syntax errors, repeats the position.
        std::string what = error.what();
        if (const size_t tag = what.find("] "); tag != std::string::npos) {
            what = what.substr(tag + 2);
        }
        if (const size_t cut = what.rfind("error: "); cut != std::string::npos) {
            what = what.substr(cut + 7);
        }
        // The library reports a number too large for a double as another exception type; its
        // message goes out without the syntax prefix.
        m_Error = dynamic_cast<const nlohmann::json::parse_error*>(&error) ? "invalid JSON: " + what : what;
        return false;
    }

    const std::string& Error() const { return m_Error; }
    const std::string& ErrorField() const { return m_ErrorField; }
    size_t ErrorOffset() const { return m_ErrorOffset; }

private:
    // One open array or object, and the element in it that is being read.
    struct Level {
        bool array;
        size_t index;
        std::string key;
        bool hasKey;
    };

    // A value is complete: its array moves on to the next element, its object waits for a key.
    bool Done(bool result)
    {
        if (!m_Path.empty()) {
            Level& level = m_Path.back();
            level.index += level.array ? 1 : 0;
            level.hasKey = false;
        }
        return result;
    }

    // For [10, {"a": ?}] the array has moved on to index 1 after the 10 and the object holds the
    // key a, which gives "[1].a". An object between members adds nothing, so the error names the
    // object itself.
    std::string Field() const
    {
        std::string field;
        for (const Level& level : m_Path) {
            if (level.array) {
                field += '[';
                field += std::to_string(level.index);
                field += ']';
            } else if (level.hasKey) {
                if (!field.empty()) {
                    field += '.';
                }
                field += level.key;
            }
        }
        return field.empty() ? "(root)" : field;
    }

    nlohmann::detail::json_sax_dom_parser<nlohmann::json> m_Tree;
    std::vector<Level> m_Path;
    std::string m_Error;
    std::string m_ErrorField;
    size_t m_ErrorOffset = 0;
};

} // namespace

nlohmann::json ParseJson(std::string_view text, const std::string& file)
{
    // Runs before the parser, so no tree deeper than the limit is ever built.
    if (const size_t deep = TooDeepAt(text); deep != std::string_view::npos) {
        const TextPosition at = PositionOf(text, deep);
        throw AssetError(Format("{0}: line {1}, column {2}: nested deeper than {3} arrays and objects", file, at.line,
            at.column, kMaxJsonDepth));
    }
    nlohmann::json result;
    AssetSax sax(result);
    if (!nlohmann::json::sax_parse(text.begin(), text.end(), &sax)) {
        // The offset points just past the offending character; report that character's place.
        const size_t offset = sax.ErrorOffset();
        const TextPosition at = PositionOf(text, offset > 0 ? offset - 1 : 0);
        throw AssetError(Format("{0}: line {1}, column {2}: {3}: {4}", file, at.line, at.column, sax.ErrorField(), sax.Error()));
    }
    return result;
}

} // namespace engine

#pragma once

#include <string_view>
#include <variant>

namespace engine {

class Object;

// The one argument of a named message sent to the components of an object.
using MessageArg = std::variant<std::monostate, int, float, bool, std::string_view, Object*>;

enum class MessageOptions {
    RequireReceiver, // no component handling the message is an error, written to the log
    DontRequireReceiver,
};

} // namespace engine

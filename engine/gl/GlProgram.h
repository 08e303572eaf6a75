#pragma once

#include <string_view>

namespace engine::gl {

// Compiles and links a shader program from vertex and fragment sources. 0, and one log line
// naming the program and the compiler's message, when either stage or the link fails.
unsigned CompileProgram(std::string_view name, const char* vertexSource, const char* fragmentSource);

} // namespace engine::gl

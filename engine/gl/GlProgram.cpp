/*
 * Turns GLSL source into a linked GL program, reporting failures through the log and a zero
 * return. CompileProgram builds both stages with CompileStage, then links them, and either step
 * asks InfoLog for the driver's message on failure. Objects made on a failing path are deleted
 * before returning.
 */
#include "engine/gl/GlProgram.h"

#include "engine/core/Log.h"

#include <epoxy/gl.h>

#include <string>

namespace engine::gl {

namespace {

std::string InfoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // The reported length counts the terminating null and is 0 when there is no log, so the buffer
    // holds at least one byte. A log of "bad" plus newline gives length 5 and is trimmed to "bad".
    std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    if (program) {
        glGetProgramInfoLog(object, length, nullptr, text.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, text.data());
    }
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) {
        text.pop_back();
    }
    return text;
}

GLuint CompileStage(std::string_view name, GLenum stage, const char* source)
{
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        Log::Format("shader {0}: {1} stage does not compile: {2}", name,
            stage == GL_VERTEX_SHADER ? "vertex" : "fragment", InfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

unsigned CompileProgram(std::string_view name, const char* vertexSource, const char* fragmentSource)
{
    GLuint vertex = CompileStage(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = CompileStage(name, GL_FRAGMENT_SHADER, fragmentSource);
    // Both stages are compiled before this check, so one run logs the errors of both.
    // glDeleteShader ignores 0.
    if (!vertex || !fragment) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // An attached shader is merely marked for deletion and goes with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        Log::Format("shader {0}: does not link: {1}", name, InfoLog(program, true));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

} // namespace engine::gl

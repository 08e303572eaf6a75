#pragma once

#include "engine/core/Format.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The engine's log: one line of text per call, written to standard error and handed to every
// attached sink. Sinks are how tests read what the system said. Safe to call from any thread: lines
// never interleave, and a sink runs on the thread that wrote the line, one line at a time.
class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    // Longest line written, in bytes; a longer one is cut there and marked as cut.
    static constexpr size_t kMaxLineBytes = 1000;

    // Writes one line. Control characters (newlines, NUL ...) are written escaped ("\n", "\x00")
    // and a line past kMaxLineBytes is cut, so text quoted from a file can neither spread over
    // several lines nor flood the log.
    static void Write(std::string_view line);

    // Writes Format(pattern, args...): "Level Start levelCurrent {0}, currentAttemp {1}".
    template <class... Args>
    static void Format(std::string_view pattern, const Args&... args)
    {
        Write(engine::Format(pattern, args...));
    }

    // Inside a catch block only: writes "<context>: <what the caught error says>".
    static void WriteCaught(std::string_view context);

    // Attaches a sink and returns its id, for DetachSink.
    static int AttachSink(Sink sink);
    static void DetachSink(int id);

    // Standard error is on by default; tests that capture lines may turn it off to keep output short.
    static void SetEchoToStderr(bool echo);
};

} // namespace engine

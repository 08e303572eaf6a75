#include "engine/core/Log.h"

#include <cstdio>
#include <exception>
#include <mutex>
#include <vector>

namespace engine {

namespace {

struct SinkEntry {
    int id;
    Log::Sink sink;
};

struct LogState {
    // Writes may come from other threads (a step posted to a platform's UI thread): one line at a
    // time, and sinks attach and detach under the same lock. Recursive, so a sink may log.
    std::recursive_mutex mutex;
    std::vector<SinkEntry> sinks;
    int nextId = 1;
    bool echo = true;
};

LogState& State()
{
    static LogState state;
    return state;
}

} // namespace

void Log::Write(std::string_view line)
{
    LogState& state = State();
    const std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.echo) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
    // By index over the size at the start: a sink may attach or detach others while it runs.
    const size_t count = state.sinks.size();
    for (size_t i = 0; i < count && i < state.sinks.size(); ++i) {
        Sink sink = state.sinks[i].sink;
        sink(line);
    }
}

void Log::WriteCaught(std::string_view context)
{
    try {
        throw;
    } catch (const std::exception& error) {
        Format("{0}: {1}", context, error.what());
    } catch (...) {
        Format("{0}: an error that is not a std::exception", context);
    }
}

int Log::AttachSink(Sink sink)
{
    LogState& state = State();
    const std::lock_guard<std::recursive_mutex> lock(state.mutex);
    const int id = state.nextId++;
    state.sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::DetachSink(int id)
{
    LogState& state = State();
    const std::lock_guard<std::recursive_mutex> lock(state.mutex);
    auto& sinks = state.sinks;
    std::erase_if(sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::SetEchoToStderr(bool echo)
{
    LogState& state = State();
    const std::lock_guard<std::recursive_mutex> lock(state.mutex);
    state.echo = echo;
}

} // namespace engine

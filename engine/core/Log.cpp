#include "engine/core/Log.h"

#include <cstdio>
#include <vector>

namespace engine {

namespace {

struct SinkEntry {
    int id;
    Log::Sink sink;
};

struct LogState {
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

int Log::AttachSink(Sink sink)
{
    LogState& state = State();
    const int id = state.nextId++;
    state.sinks.push_back({id, std::move(sink)});
    return id;
}

void Log::DetachSink(int id)
{
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void Log::SetEchoToStderr(bool echo)
{
    State().echo = echo;
}

} // namespace engine

#include "engine/core/Log.h"

#include <algorithm>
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

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

bool NeedsCleaning(std::string_view line)
{
    if (line.size() > Log::kMaxLineBytes) {
        return true;
    }
    for (const char c : line) {
        if (IsControl(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return false;
}

// The line with its control characters escaped, cut at the limit on a character boundary.
std::string Clean(std::string_view line)
{
    std::string clean;
    clean.reserve(std::min(line.size(), Log::kMaxLineBytes) + 40);
    size_t used = 0;
    for (; used < line.size() && clean.size() < Log::kMaxLineBytes; ++used) {
        const auto c = static_cast<unsigned char>(line[used]);
        if (c == '\n') {
            clean += "\\n";
        } else if (c == '\r') {
            clean += "\\r";
        } else if (c == '\t') {
            clean += "\\t";
        } else if (IsControl(c)) {
            constexpr char kHex[] = "0123456789abcdef";
            clean += "\\x";
            clean += kHex[c >> 4];
            clean += kHex[c & 0xf];
        } else {
            clean += static_cast<char>(c);
        }
    }
    if (used < line.size()) {
        // Drop a multi-byte character that the cut split: its lead byte and what followed it.
        size_t lead = clean.size();
        while (lead > 0 && (static_cast<unsigned char>(clean[lead - 1]) & 0xc0) == 0x80) {
            --lead;
        }
        if (lead > 0 && (static_cast<unsigned char>(clean[lead - 1]) & 0xc0) == 0xc0) {
            const auto first = static_cast<unsigned char>(clean[lead - 1]);
            const size_t length = first >= 0xf0 ? 4 : first >= 0xe0 ? 3 : 2;
            if (clean.size() - (lead - 1) < length) {
                clean.resize(lead - 1);
            }
        }
        clean += engine::Format(" ... (cut, {0} bytes in all)", line.size());
    }
    return clean;
}

void Emit(std::string_view line)
{
    LogState& state = State();
    const std::lock_guard<std::recursive_mutex> lock(state.mutex);
    if (state.echo) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
    // By index over the size at the start: a sink may attach or detach others while it runs.
    const size_t count = state.sinks.size();
    for (size_t i = 0; i < count && i < state.sinks.size(); ++i) {
        Log::Sink sink = state.sinks[i].sink;
        sink(line);
    }
}

} // namespace

void Log::Write(std::string_view line)
{
    // Lines are nearly always clean: only a line that needs it is copied.
    if (NeedsCleaning(line)) {
        Emit(Clean(line));
    } else {
        Emit(line);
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

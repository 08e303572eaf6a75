#include "engine/device/Analytics.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/DataFolder.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <system_error>
#include <vector>

namespace engine {

namespace {

struct ListenerEntry {
    int id;
    Analytics::Listener listener;
};

// The run's event log and listeners; the log closes with its engine.
struct AnalyticsState : EngineModule {
    std::filesystem::path file;
    std::ofstream out;
    bool failed = false; // a refused write is logged once until a write succeeds again
    std::vector<ListenerEntry> listeners;
    int nextId = 1;
};

AnalyticsState* State()
{
    return Engine::CurrentModule<AnalyticsState>();
}

void Send(AnalyticsEvent event)
{
    AnalyticsState* running = State();
    if (!running) {
        return;
    }
    AnalyticsState& state = *running;
    if (state.out.is_open()) {
        state.out << Analytics::ToJsonLine(event) << '\n';
        state.out.flush();
        if (!state.out) {
            if (!state.failed) {
                Log::Format("Analytics: {0}: the event could not be written", state.file.string());
            }
            state.failed = true;
            state.out.clear();
        } else {
            state.failed = false;
        }
    }
    const size_t count = state.listeners.size();
    for (size_t i = 0; i < count && i < state.listeners.size(); ++i) {
        Analytics::Listener listener = state.listeners[i].listener;
        listener(event);
    }
}

} // namespace

void Analytics::LevelStart(int level, int attempt, std::string_view missionType, std::string_view missionName)
{
    Send({"level_start", level, attempt, std::string(missionType), std::string(missionName)});
}

void Analytics::LevelComplete(int level, int attempt, std::string_view missionType, std::string_view missionName)
{
    Send({"level_complete", level, attempt, std::string(missionType), std::string(missionName)});
}

std::string Analytics::ToJsonLine(const AnalyticsEvent& event)
{
    const auto now = std::chrono::system_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    nlohmann::ordered_json line;
    line["event"] = event.name;
    line["level"] = event.level;
    line["attempt"] = event.attempt;
    line["mission_type"] = event.missionType;
    line["mission_name"] = event.missionName;
    line["time_ms"] = ms;
    return line.dump();
}

void Analytics::OpenLog(const std::filesystem::path& file)
{
    AnalyticsState* running = State();
    if (!running) {
        Log::Format("Analytics: {0}: not opened: no engine is running", file.string());
        return;
    }
    AnalyticsState& state = *running;
    CloseLog();
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
    }
    state.file = file;
    state.out.open(file, std::ios::app);
    state.failed = false;
    if (!state.out.is_open()) {
        Log::Format("Analytics: {0}: can't be opened for writing; events go to listeners only", file.string());
    }
}

void Analytics::OpenLogForApp(std::string_view appName)
{
    OpenLog(DataFolder(appName) / kFileName);
}

void Analytics::CloseLog()
{
    AnalyticsState* running = State();
    if (!running) {
        return;
    }
    AnalyticsState& state = *running;
    if (state.out.is_open()) {
        state.out.close();
    }
    state.out.clear();
}

int Analytics::AddListener(Listener listener)
{
    AnalyticsState* state = State();
    if (!state) {
        return 0;
    }
    const int id = state->nextId++;
    state->listeners.push_back({id, std::move(listener)});
    return id;
}

void Analytics::RemoveListener(int id)
{
    if (AnalyticsState* state = State()) {
        std::erase_if(state->listeners, [id](const ListenerEntry& entry) { return entry.id == id; });
    }
}

} // namespace engine

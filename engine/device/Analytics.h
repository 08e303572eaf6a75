#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// One analytics event as the game reports it: which level, which attempt, and the mission's type
// and name. The game passes nothing else (no score, reward, collections or extra data).
struct AnalyticsEvent {
    std::string name; // "level_start" or "level_complete"
    int level = 0;
    int attempt = 0;
    std::string missionType;
    std::string missionName;
};

// The analytics-events service of this platform: every event is appended, one JSON object a
// line, to the event log file and handed to every listener. Without a log file, events reach only
// the listeners. The file only ever holds whole lines: an event the file refuses (a full disk, a
// file-size limit) is dropped, never kept for later, and a write of it cut short is taken back;
// one log line says so for a run of dropped events, and the listeners still get every event.
// Log file and listeners belong to the running engine and go with it; with no engine
// running an event reaches nobody, OpenLog is refused with a log line and AddListener gives 0.
class Analytics {
public:
    static void LevelStart(int level, int attempt, std::string_view missionType, std::string_view missionName);
    static void LevelComplete(int level, int attempt, std::string_view missionType, std::string_view missionName);

    // The event log: events.jsonl in the app's data folder, written through after each event. A cut
    // line that a killed run left at its end is dropped when it is opened.
    static constexpr const char* kFileName = "events.jsonl";
    static void OpenLog(const std::filesystem::path& file);
    static void OpenLogForApp(std::string_view appName);
    static void CloseLog();

    using Listener = std::function<void(const AnalyticsEvent& event)>;
    static int AddListener(Listener listener);
    static void RemoveListener(int id);

    // The JSON line written for an event (no newline).
    static std::string ToJsonLine(const AnalyticsEvent& event);
};

} // namespace engine

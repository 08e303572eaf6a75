/*
 * Builds an event from each level start or completion, appends it as a JSON line to the log file
 * and then calls the listeners with it. Both calls go through Send, which looks up the running
 * engine's state; log, listeners and the id counter live there. A refused write affects the file
 * alone, as the listeners are called either way. The state has no lock, so calls from several
 * threads must be ordered by the callers.
 */
#include "engine/device/Analytics.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/DataFolder.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

namespace engine {

namespace {

// The event log file, written so that it only ever holds whole lines: a write cut short (a full
// disk, a file-size limit) is taken back to the last whole line, and an event that cannot be
// written is dropped.
class EventLogFile {
public:
    ~EventLogFile() { Close(); }

    bool IsOpen() const { return m_Fd >= 0; }

    bool Open(const std::filesystem::path& file)
    {
        // Ends the previous log first, so a failed open leaves no log open at all.
        Close();
        m_File = file;
        m_Failing = false;
        // Read access is needed because LastWholeLineEnd reads the tail back. O_APPEND puts each
        // write at the current end, also after a cut.
        m_Fd = open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (m_Fd < 0) {
            return false;
        }
        // A run killed in the middle of a write can leave a cut line at the end.
        const off_t end = LastWholeLineEnd();
        // An end of 0 means the whole file is one cut line, which empties it; -1 means there is
        // nothing to cut.
        if (end >= 0 && ftruncate(m_Fd, end) == 0) {
            Log::Format("Analytics: {0} ended in a cut line; it was dropped", m_File.string());
        }
        return true;
    }

    void Close()
    {
        if (m_Fd >= 0) {
            close(m_Fd);
            m_Fd = -1;
        }
    }

    // Needs an open log. The size taken before the first write is the point to cut back to if the
    // line can't be written whole.
    void Append(const std::string& line)
    {
        struct stat info {};
        if (fstat(m_Fd, &info) != 0) {
            Refused(errno);
            return;
        }
        for (size_t done = 0; done < line.size();) {
            const ssize_t n = write(m_Fd, line.data() + done, line.size() - done);
            // A short write is not yet a failure: the loop goes on with the remaining bytes.
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            const int error = n < 0 ? errno : ENOSPC;
            if (ftruncate(m_Fd, info.st_size) != 0) {
                // Whatever came next would be fused onto the cut line.
                Log::Format("Analytics: {0}: an event was cut short and the file cannot be cut back to its last "
                            "whole line ({1}); no more events are written to it this run",
                    m_File.string(), std::strerror(errno));
                // Once closed, the log is skipped by Send until it is opened again.
                Close();
                return;
            }
            Refused(error);
            return;
        }
        m_Failing = false;
    }

private:
    // The size the file has up to its last newline, or -1 when it ends in one (or is empty).
    off_t LastWholeLineEnd() const
    {
        struct stat info {};
        if (fstat(m_Fd, &info) != 0 || info.st_size == 0) {
            return -1;
        }
        char chunk[4096];
        // Searches backwards in chunks, so the whole file is read only if no newline turns up
        // earlier. With 5000 bytes and the last newline at offset 4499, the first chunk starts at
        // 904, the match is at i = 3596 and the result is 904 + 3596 = 4500.
        for (off_t end = info.st_size; end > 0;) {
            const off_t start = end > static_cast<off_t>(sizeof chunk) ? end - static_cast<off_t>(sizeof chunk) : 0;
            const ssize_t n = pread(m_Fd, chunk, static_cast<size_t>(end - start), start);
            // A failed or short read also gives -1, so the file is left as it is.
            if (n != end - start) {
                return -1;
            }
            for (off_t i = n; i > 0; --i) {
                if (chunk[i - 1] == '\n') {
                    const off_t whole = start + i;
                    return whole == info.st_size ? -1 : whole;
                }
            }
            end = start;
        }
        return 0;
    }

    void Refused(int error)
    {
        if (!m_Failing) {
            Log::Format("Analytics: {0}: an event could not be written ({1}); it is dropped, as are the next ones "
                        "until a write succeeds",
                m_File.string(), std::strerror(error));
        }
        m_Failing = true;
    }

    std::filesystem::path m_File;
    int m_Fd = -1;
    bool m_Failing = false; // a run of refused writes is logged once
};

struct ListenerEntry {
    int id;
    Analytics::Listener listener;
};

// The run's event log and listeners; the log closes with its engine.
struct AnalyticsState : EngineModule {
    EventLogFile log;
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
    if (state.log.IsOpen()) {
        state.log.Append(Analytics::ToJsonLine(event) + '\n');
    }
    // A listener may add or remove listeners while it runs: added ones wait for the next event,
    // and the second bound covers a list that has shrunk.
    const size_t count = state.listeners.size();
    for (size_t i = 0; i < count && i < state.listeners.size(); ++i) {
        // The copy keeps the function alive if the call removes its own entry or makes the vector
        // reallocate.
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

// The time is that of this call, as the event carries none. dump() without an indent gives a
// single line and escapes newlines inside strings, which the one-object-a-line format relies on;
// the strings must be valid UTF-8, or it throws.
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
    std::error_code error;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), error);
    }
    if (!running->log.Open(file)) {
        Log::Format("Analytics: {0}: can't be opened for writing; events go to listeners only", file.string());
    }
}

void Analytics::OpenLogForApp(std::string_view appName)
{
    OpenLog(DataFolder(appName) / kFileName);
}

void Analytics::CloseLog()
{
    if (AnalyticsState* state = State()) {
        state->log.Close();
    }
}

int Analytics::AddListener(Listener listener)
{
    AnalyticsState* state = State();
    if (!state) {
        return 0;
    }
    // Ids start at 1 and go up, so 0 stays free to mean that no listener was added.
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

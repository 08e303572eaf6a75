#pragma once

#include "engine/core/Log.h"

#include <string>
#include <vector>

namespace engine::test {

// Records every log line written while it lives, and keeps them off stderr meanwhile.
class LogCapture {
public:
    LogCapture()
    {
        Log::SetEchoToStderr(false);
        m_SinkId = Log::AttachSink([this](std::string_view line) { m_Lines.emplace_back(line); });
    }

    ~LogCapture()
    {
        Log::DetachSink(m_SinkId);
        Log::SetEchoToStderr(true);
    }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& Lines() const { return m_Lines; }
    void Clear() { m_Lines.clear(); }

private:
    int m_SinkId = 0;
    std::vector<std::string> m_Lines;
};

} // namespace engine::test

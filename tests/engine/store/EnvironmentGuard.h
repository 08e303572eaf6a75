#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace engine::test {

// Sets and unsets environment variables for one test and puts every one it touched back as it was.
class EnvironmentGuard {
public:
    EnvironmentGuard() = default;
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : m_Saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // A null value unsets the variable.
    void Set(const std::string& name, const char* value)
    {
        if (!m_Saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            m_Saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value, 1);
        } else {
            unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_Saved;
};

} // namespace engine::test

#pragma once

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine::test {

// What the recorders saw, in order. Shared, because the engine outlives the test body and its
// teardown still runs destruction hooks.
using Journal = std::shared_ptr<std::vector<std::string>>;

inline Journal NewJournal()
{
    return std::make_shared<std::vector<std::string>>();
}

// Appends "Create A", "Start A", "Update A", "Destroy A" to its journal; a test may hang extra
// behaviour on a hook.
class Recorder : public Cloneable<Recorder> {
public:
    Recorder(Journal journal, std::string label)
        : m_Journal(std::move(journal))
        , m_Label(std::move(label))
    {
    }

    void OnCreate() override { Hook("Create", onCreate); }
    void OnStart() override { Hook("Start", onStart); }
    void OnUpdate() override { Hook("Update", onUpdate); }
    void OnDestroy() override { Hook("Destroy", onDestroy); }

    void Note(const std::string& line) { m_Journal->push_back(line); }
    const std::string& Label() const { return m_Label; }

    std::function<void(Recorder&)> onCreate;
    std::function<void(Recorder&)> onStart;
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onDestroy;

private:
    void Hook(const char* what, const std::function<void(Recorder&)>& extra)
    {
        m_Journal->push_back(std::string(what) + " " + m_Label);
        if (extra) {
            extra(*this);
        }
    }

    Journal m_Journal;
    std::string m_Label;
};

} // namespace engine::test

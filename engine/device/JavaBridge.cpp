/*
 * Holds the process-wide current bridge under a mutex and makes the simulated one on the first
 * request if none is set. Callers share ownership, so a replaced bridge lives until its last user
 * lets go.
 */
#include "engine/device/JavaBridge.h"

#include "engine/device/SimulatedJavaBridge.h"

#include <mutex>

namespace engine {

namespace {

struct CurrentBridge {
    std::mutex mutex;
    std::shared_ptr<JavaBridge> bridge;
};

CurrentBridge& Shared()
{
    static CurrentBridge shared;
    return shared;
}

} // namespace

std::shared_ptr<JavaBridge> JavaBridge::Current()
{
    CurrentBridge& shared = Shared();
    std::lock_guard lock(shared.mutex);
    if (!shared.bridge) {
        shared.bridge = std::make_shared<SimulatedJavaBridge>();
    }
    return shared.bridge;
}

void JavaBridge::SetCurrent(std::shared_ptr<JavaBridge> bridge)
{
    CurrentBridge& shared = Shared();
    std::lock_guard lock(shared.mutex);
    // Passing null makes the next Current call create a fresh simulation.
    shared.bridge = std::move(bridge);
}

} // namespace engine

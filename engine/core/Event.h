#pragma once

#include "engine/core/Log.h"

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// A list of handlers raised in subscription order. Handlers may subscribe and unsubscribe while it
// is raised: new ones wait for the next raise, removed ones are skipped. A handler that throws is
// one log line naming the event, and the raise goes on with the next handler.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // name says which event failed in the log ("Button.OnClick"); a literal, it is not copied.
    explicit Event(std::string_view name)
        : m_Name(name)
    {
    }

    int Subscribe(Handler handler)
    {
        const int id = m_NextId++;
        m_Handlers.push_back({id, std::move(handler)});
        return id;
    }
    void Unsubscribe(int id)
    {
        for (auto& entry : m_Handlers) {
            if (entry.id == id) {
                entry.id = 0;
                entry.handler = nullptr;
            }
        }
        if (m_Raising == 0) {
            Compact();
        }
    }
    void Raise(Args... args)
    {
        const RaiseScope scope(*this);
        const size_t count = m_Handlers.size();
        for (size_t i = 0; i < count; ++i) {
            if (m_Handlers[i].id == 0) {
                continue;
            }
            try {
                // A copy: the handler may unsubscribe itself, or subscribe others, while it runs.
                Handler handler = m_Handlers[i].handler;
                handler(args...);
            } catch (...) {
                Log::WriteCaught(Format("A handler of {0} failed", m_Name));
            }
        }
    }
    size_t Count() const { return m_Handlers.size(); }

private:
    struct Entry {
        int id;
        Handler handler;
    };
    // Counts a raise under way for as long as it lasts, however it ends.
    struct RaiseScope {
        explicit RaiseScope(Event& event)
            : event(event)
        {
            ++event.m_Raising;
        }
        ~RaiseScope()
        {
            if (--event.m_Raising == 0) {
                event.Compact();
            }
        }
        RaiseScope(const RaiseScope&) = delete;
        RaiseScope& operator=(const RaiseScope&) = delete;
        Event& event;
    };
    void Compact()
    {
        std::erase_if(m_Handlers, [](const Entry& e) { return e.id == 0; });
    }

    std::string_view m_Name;
    std::vector<Entry> m_Handlers;
    int m_NextId = 1;
    int m_Raising = 0;
};

} // namespace engine

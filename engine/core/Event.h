#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A list of handlers raised in subscription order. Handlers may subscribe and unsubscribe while it
// is raised: new ones wait for the next raise, removed ones are skipped.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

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
        ++m_Raising;
        const size_t count = m_Handlers.size();
        for (size_t i = 0; i < count; ++i) {
            if (m_Handlers[i].id != 0) {
                Handler handler = m_Handlers[i].handler;
                handler(args...);
            }
        }
        if (--m_Raising == 0) {
            Compact();
        }
    }
    size_t Count() const { return m_Handlers.size(); }

private:
    struct Entry {
        int id;
        Handler handler;
    };
    void Compact()
    {
        std::erase_if(m_Handlers, [](const Entry& e) { return e.id == 0; });
    }

    std::vector<Entry> m_Handlers;
    int m_NextId = 1;
    int m_Raising = 0;
};

} // namespace engine

#pragma once

#include "engine/core/Object.h"

#include <cassert>
#include <cstddef>
#include <type_traits>

namespace engine {

// A weak reference to an object or component: an index and a generation, looked up at every use.
// It reads as null once its target has been destroyed (at the end of the frame of the Destroy
// call), and a new object in the reused slot is never reached through it. Null when zero.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target)
    {
        if (target) {
            m_Index = target->SlotIndex();
            m_Generation = target->SlotGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other)
        : Ref(static_cast<T*>(other.Get()))
    {
    }

    // The live target, or null.
    T* Get() const
    {
        static_assert(std::is_base_of_v<Object, T>, "Ref targets objects and components");
        return static_cast<T*>(ObjectSlots::Lookup(m_Index, m_Generation));
    }
    T* operator->() const
    {
        T* target = Get();
        assert(target && "dereferenced a null or destroyed Ref: test it first");
        return target;
    }
    explicit operator bool() const { return Get() != nullptr; }

    // Two references are equal when they name the same slot and generation; two dead ones to
    // different objects are not equal, as the objects they named were not.
    bool operator==(const Ref& other) const
    {
        return m_Index == other.m_Index && m_Generation == other.m_Generation;
    }
    bool operator==(const T* other) const { return Get() == other; }

    void Reset()
    {
        m_Index = 0;
        m_Generation = 0;
    }
    // Whether this reference was ever set, alive or not.
    bool IsSet() const { return m_Generation != 0; }

private:
    uint32_t m_Index = 0;
    uint32_t m_Generation = 0;
};

} // namespace engine

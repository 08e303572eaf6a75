#pragma once

#include <cstdint>

namespace engine {

// Base of everything a weak reference can point at: scene objects and components.
// Each carries an instance identity, unique for the run, and a slot in the table that weak
// references look up. A copy is a new object: it gets its own identity and slot.
class Object {
public:
    Object();
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int GetInstanceID() const { return m_InstanceId; }

    uint32_t SlotIndex() const { return m_SlotIndex; }
    uint32_t SlotGeneration() const { return m_SlotGeneration; }

private:
    int m_InstanceId;
    uint32_t m_SlotIndex;
    uint32_t m_SlotGeneration;
};

// The table behind weak references: an index and a generation per live object. A slot is reused
// after its object is deleted, with a new generation, so an old reference never reaches the new
// occupant.
class ObjectSlots {
public:
    struct Handle {
        uint32_t index = 0;
        uint32_t generation = 0;
    };

    static Handle Register(Object* object);
    static void Unregister(Handle handle);
    // The live object in the slot, or null when the generation does not match.
    static Object* Lookup(uint32_t index, uint32_t generation);
    static int NextInstanceId();
};

} // namespace engine

/*
 * Gives every Object a slot index and a generation, and resolves that pair back to the object, or
 * to null once it is stale. Constructors register, the destructor unregisters and returns the
 * index to a free list. The table is shared by the process and takes no lock, so threads must not
 * use it at the same time.
 */
#include "engine/core/Object.h"

#include <vector>

namespace engine {

namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct SlotTable {
    // Slot 0 is never handed out, so a zero index always reads as null.
    std::vector<Slot> slots = std::vector<Slot>(1);
    std::vector<uint32_t> free;
    int nextId = 1;
};

SlotTable& Table()
{
    static SlotTable table;
    return table;
}

} // namespace

ObjectSlots::Handle ObjectSlots::Register(Object* object)
{
    SlotTable& table = Table();
    uint32_t index;
    if (!table.free.empty()) {
        index = table.free.back();
        table.free.pop_back();
    } else {
        index = static_cast<uint32_t>(table.slots.size());
        table.slots.push_back({});
    }
    table.slots[index].object = object;
    return {index, table.slots[index].generation};
}

// The generation is not compared, so a handle may be released once only: a second call would clear
// a new occupant and list the slot as free twice.
void ObjectSlots::Unregister(Handle handle)
{
    SlotTable& table = Table();
    if (handle.index == 0 || handle.index >= table.slots.size()) {
        return;
    }
    Slot& slot = table.slots[handle.index];
    slot.object = nullptr;
    // Generation 0 is the null reference's, so it is skipped when the counter wraps.
    if (++slot.generation == 0) {
        slot.generation = 1;
    }
    table.free.push_back(handle.index);
}

Object* ObjectSlots::Lookup(uint32_t index, uint32_t generation)
{
    SlotTable& table = Table();
    if (index == 0 || index >= table.slots.size()) {
        return nullptr;
    }
    const Slot& slot = table.slots[index];
    // After the object in slot 5, generation 1, is deleted, the slot moves on to 2, and the old
    // pair gives null.
    return slot.generation == generation ? slot.object : nullptr;
}

int ObjectSlots::NextInstanceId()
{
    return Table().nextId++;
}

Object::Object()
    : m_InstanceId(ObjectSlots::NextInstanceId())
{
    const ObjectSlots::Handle handle = ObjectSlots::Register(this);
    m_SlotIndex = handle.index;
    m_SlotGeneration = handle.generation;
}

// Ignores the source: with a shared slot, both destructors would release it.
Object::Object(const Object&)
    : Object()
{
}

Object::~Object()
{
    ObjectSlots::Unregister({m_SlotIndex, m_SlotGeneration});
}

} // namespace engine

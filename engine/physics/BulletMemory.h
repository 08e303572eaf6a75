#pragma once

// Bullet's heap blocks, kept for reuse once Bullet gives them back.
//
// Bullet frees and takes its small blocks as a world runs: a broadphase tree frees two nodes and
// the other tree takes two each time a body moves between them (a sleeping body that wakes, a
// dragged one that stops), so a steady frame would reach the heap now and then. Served from here,
// small blocks go to a free list of their size when freed and come back from it, and after its first
// frames a world takes nothing more from the heap. The lists hold at most the most Bullet ever had
// in use at once, for the rest of the run; large blocks go to the heap as before.
//
// Internal to the physics module: only its .cpp files include this.

namespace engine::physics_detail {

// Routes Bullet's allocations through the free lists, once per run; later calls do nothing. Blocks
// Bullet took from the heap before go back to the heap.
void UsePooledBulletMemory();

} // namespace engine::physics_detail

#include "engine/physics/HullShape.h"

namespace engine::physics_detail {

HullShape::HullShape()
{
    // Not a hull to Bullet: its hull short cuts would pass by the search below.
    m_shapeType = CUSTOM_CONVEX_SHAPE_TYPE;
}

void HullShape::Finish()
{
    const int count = getNumPoints();
    const btVector3* points = getUnscaledPoints();
    m_BlockedCount = count;
    m_Blocks.assign(static_cast<size_t>((count + 3) / 4), Block{});
    for (int i = 0; i < static_cast<int>(m_Blocks.size()) * 4; ++i) {
        const btVector3& p = points[i < count ? i : 0];
        Block& block = m_Blocks[static_cast<size_t>(i / 4)];
        block.x[i % 4] = p.x();
        block.y[i % 4] = p.y();
        block.z[i % 4] = p.z();
    }
    recalcLocalAabb();
}

namespace {

using Lanes = float __attribute__((vector_size(16)));
using Indices = int __attribute__((vector_size(16)));

Lanes Max(Lanes a, Lanes b)
{
    return a > b ? a : b;
}

Indices Min(Indices a, Indices b)
{
    return a < b ? a : b;
}

} // namespace

btVector3 HullShape::localGetSupportingVertexWithoutMargin(const btVector3& direction) const
{
    const int count = getNumPoints();
    if (count != m_BlockedCount) {
        // Points added since the last Finish: the blocks would answer for another hull.
        return btConvexHullShape::localGetSupportingVertexWithoutMargin(direction);
    }
    if (count == 0) {
        return btVector3(0.0f, 0.0f, 0.0f);
    }
    // The scale applies to the direction instead of every point: the same dot products.
    const btVector3 d = direction * m_localScaling;
    const Lanes dx = {d.x(), d.x(), d.x(), d.x()};
    const Lanes dy = {d.y(), d.y(), d.y(), d.y()};
    const Lanes dz = {d.z(), d.z(), d.z(), d.z()};
    Lanes best = m_Blocks[0].x * dx + m_Blocks[0].y * dy + m_Blocks[0].z * dz;
    Indices bestIndex = {0, 1, 2, 3};
    Indices index = bestIndex;
    for (size_t b = 1; b < m_Blocks.size(); ++b) {
        index += 4;
        const Block& block = m_Blocks[b];
        const Lanes dot = block.x * dx + block.y * dy + block.z * dz;
        // Strictly greater: each lane keeps its first farthest point.
        const Indices greater = dot > best;
        best = greater ? dot : best;
        bestIndex = greater ? index : bestIndex;
    }
    // Across the lanes without branches: the largest value, then the first index that holds it.
    Lanes top = best;
    top = Max(top, __builtin_shuffle(top, Indices{1, 0, 3, 2}));
    top = Max(top, __builtin_shuffle(top, Indices{2, 3, 0, 1}));
    constexpr int kNone = 0x7fffffff;
    Indices first = (best == top) ? bestIndex : Indices{kNone, kNone, kNone, kNone};
    first = Min(first, __builtin_shuffle(first, Indices{1, 0, 3, 2}));
    first = Min(first, __builtin_shuffle(first, Indices{2, 3, 0, 1}));
    int pick = first[0];
    // Padding repeats the first point, which always wins a tie with it; a direction without a
    // farthest point (not a number) picks the first point, as Bullet does.
    if (pick >= count || pick < 0) {
        pick = 0;
    }
    return getUnscaledPoints()[pick] * m_localScaling;
}

} // namespace engine::physics_detail

#pragma once

#include "engine/render/Mesh.h"

#include <glm/glm.hpp>

#include <span>

namespace tesk::test {

// Sum of the triangles' area vectors: zero for a closed surface, whatever its shape, so a crack
// or a missing triangle shows.
inline glm::dvec3 AreaVectorSum(std::span<const glm::vec3> positions, std::span<const uint32_t> indices)
{
    glm::dvec3 sum(0.0);
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const glm::dvec3 a = positions[indices[t]];
        const glm::dvec3 b = positions[indices[t + 1]];
        const glm::dvec3 c = positions[indices[t + 2]];
        sum += glm::cross(b - a, c - a) * 0.5;
    }
    return sum;
}

inline double SurfaceArea(std::span<const glm::vec3> positions, std::span<const uint32_t> indices)
{
    double area = 0.0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const glm::dvec3 a = positions[indices[t]];
        const glm::dvec3 b = positions[indices[t + 1]];
        const glm::dvec3 c = positions[indices[t + 2]];
        area += glm::length(glm::cross(b - a, c - a)) * 0.5;
    }
    return area;
}

// Volume enclosed by a closed, outward-wound surface (negative when wound inward).
inline double EnclosedVolume(std::span<const glm::vec3> positions, std::span<const uint32_t> indices)
{
    double volume = 0.0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const glm::dvec3 a = positions[indices[t]];
        const glm::dvec3 b = positions[indices[t + 1]];
        const glm::dvec3 c = positions[indices[t + 2]];
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return volume;
}

// Triangles whose winding disagrees with their vertices' normals (cross(b - a, c - a) against
// each normal), or that have no area.
inline int MisfacingTriangles(std::span<const glm::vec3> positions, std::span<const glm::vec3> normals,
    std::span<const uint32_t> indices)
{
    int bad = 0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const glm::vec3 a = positions[indices[t]];
        const glm::vec3 b = positions[indices[t + 1]];
        const glm::vec3 c = positions[indices[t + 2]];
        const glm::vec3 face = glm::cross(b - a, c - a);
        const float faceLength = glm::length(face);
        bool wrong = faceLength <= 0.0f;
        for (size_t k = 0; k < 3 && !wrong; ++k) {
            wrong = glm::dot(face / faceLength, normals[indices[t + k]]) < 0.5f;
        }
        bad += wrong ? 1 : 0;
    }
    return bad;
}

} // namespace tesk::test

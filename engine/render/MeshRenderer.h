#pragma once

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine {

// How a mesh's surface looks: a linear RGBA colour and, optionally, a texture by resource path.
struct Material {
    glm::vec4 color{1.0f};
    std::string texture; // empty: none
    // A border drawn around the mesh's silhouette (a sticker's light edge): the mesh grown by this
    // fraction in its outline plane (x, y) about its origin, seen only where it stands out past the
    // mesh; 0 for none.
    float outlineWidth = 0.0f;
    glm::vec4 outlineColor{1.0f};
};

// The arrays the renderer draws for one object this frame.
struct MeshView {
    std::span<const glm::vec3> positions;
    std::span<const glm::vec3> normals;
    std::span<const glm::vec2> uvs;
    std::span<const uint32_t> indices;
};

// Draws a shared mesh with a material. A deformer on the same object may give it a deformed copy
// of the positions and normals; then that copy is what is drawn, with the mesh's uvs and indices.
class MeshRenderer : public Cloneable<MeshRenderer> {
public:
    MeshRenderer() = default;
    MeshRenderer(std::shared_ptr<const MeshData> mesh, Material material);

    const std::shared_ptr<const MeshData>& GetMesh() const { return m_Mesh; }
    // A new mesh drops any deformed copy: its deformer builds one for the new mesh.
    void SetMesh(std::shared_ptr<const MeshData> mesh);
    const Material& GetMaterial() const { return m_Material; }
    Material& GetMaterial() { return m_Material; }
    void SetMaterial(Material material) { m_Material = std::move(material); }

    // What is drawn this frame: the deformed copy when there is one, else the mesh (empty
    // without a mesh).
    MeshView Drawn() const;
    bool IsDeformed() const { return m_Deformed; }
    // Raised whenever the drawn arrays change, so a renderer uploads them only then.
    uint64_t DrawnVersion() const { return m_Version; }

    // For deformers: the deformed copy's arrays, sized to the mesh (allocated only the first
    // time, or when the mesh's size changed), to be filled completely. From now on they are drawn.
    struct DeformTarget {
        std::span<glm::vec3> positions;
        std::span<glm::vec3> normals;
    };
    DeformTarget BeginDeform();
    // Draws the mesh itself again; the buffers are kept for the next deformation.
    void EndDeform();

private:
    std::shared_ptr<const MeshData> m_Mesh;
    Material m_Material;
    std::vector<glm::vec3> m_DeformedPositions;
    std::vector<glm::vec3> m_DeformedNormals;
    bool m_Deformed = false;
    uint64_t m_Version = 0;
};

} // namespace engine

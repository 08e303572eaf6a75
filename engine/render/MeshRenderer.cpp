/*
 * Chooses between a shared mesh and a private deformed copy for drawing, raising a version number
 * when that choice or the mesh changes.
 */
#include "engine/render/MeshRenderer.h"

namespace engine {

MeshRenderer::MeshRenderer(std::shared_ptr<const MeshData> mesh, Material material)
    : m_Mesh(std::move(mesh))
    , m_Material(std::move(material))
{
}

void MeshRenderer::SetMesh(std::shared_ptr<const MeshData> mesh)
{
    m_Mesh = std::move(mesh);
    m_Deformed = false;
    ++m_Version;
}

MeshView MeshRenderer::Drawn() const
{
    if (!m_Mesh) {
        return {};
    }
    if (m_Deformed) {
        return {m_DeformedPositions, m_DeformedNormals, m_Mesh->uvs, m_Mesh->indices};
    }
    return {m_Mesh->positions, m_Mesh->normals, m_Mesh->uvs, m_Mesh->indices};
}

MeshRenderer::DeformTarget MeshRenderer::BeginDeform()
{
    const size_t count = m_Mesh ? m_Mesh->positions.size() : 0;
    // Resizing to an unchanged count keeps the earlier deformation's values, so the caller must
    // overwrite them all.
    m_DeformedPositions.resize(count);
    m_DeformedNormals.resize(count);
    m_Deformed = m_Mesh != nullptr;
    ++m_Version;
    return {m_DeformedPositions, m_DeformedNormals};
}

void MeshRenderer::EndDeform()
{
    // A repeated call leaves the version alone, which spares a needless upload.
    if (m_Deformed) {
        m_Deformed = false;
        ++m_Version;
    }
}

} // namespace engine

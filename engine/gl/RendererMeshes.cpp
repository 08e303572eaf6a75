/*
 * Keeps GPU copies of meshes in step with their data and draws those that the camera can see.
 * DrawMesh gets its buffers from Upload, tests a bounding sphere against the frustum, sets the
 * uniforms and issues one draw, or two with an outline. Renderers of the same undeformed data
 * share one entry in the meshes map, while a deformed renderer has its own, refilled when its
 * version changes. UseMeshState has to come before DrawMesh, whose uniforms go to whichever
 * program is in use.
 */
#include "engine/gl/RendererState.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine::gl {

// Returns the cache entry for the renderer's mesh, building or refreshing its buffers first, or
// null when there are no positions or indices. The pointer leads into the meshes map: it survives
// later insertions, but not the removal of its entry.
GpuMesh* Renderer::State::Upload(MeshRenderer& renderer)
{
    const std::shared_ptr<const MeshData>& data = renderer.GetMesh();
    if (!data || data->indices.empty() || data->positions.empty()) {
        return nullptr;
    }
    const bool deformed = renderer.IsDeformed();
    const void* key = deformed ? static_cast<const void*>(&renderer) : static_cast<const void*>(data.get());
    // An unknown key adds an empty entry, whose vertexArray of 0 marks it as not yet built.
    GpuMesh& mesh = meshes[key];
    // A key can be reused by a new mesh or renderer at the same address: check it is the same one.
    // A deformed copy keeps the uvs and indices of its mesh: a new mesh means new buffers too.
    const bool stale = mesh.vertexArray
        && (mesh.source.lock() != data || (deformed && mesh.owner.Get() != &renderer));
    const MeshView view = renderer.Drawn();
    // The update branch below cannot resize a buffer, so a changed vertex count also means a
    // rebuild. Release leaves the old ids in the struct; the fresh GpuMesh clears them and so
    // leads into the build branch.
    if (stale || (mesh.vertexArray && mesh.vertexCount != view.positions.size())) {
        mesh.Release();
        mesh = GpuMesh{};
    }
    const uint64_t version = deformed ? renderer.DrawnVersion() : 0;
    if (!mesh.vertexArray) {
        glGenVertexArrays(1, &mesh.vertexArray);
        glBindVertexArray(mesh.vertexArray);
        const GLenum usage = deformed ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        glGenBuffers(1, &mesh.positions);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.positions);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(view.positions.size_bytes()), view.positions.data(), usage);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glGenBuffers(1, &mesh.normals);
        glBindBuffer(GL_ARRAY_BUFFER, mesh.normals);
        if (view.normals.size() == view.positions.size()) {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(view.normals.size_bytes()), view.normals.data(), usage);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        } else {
            glDisableVertexAttribArray(1);
            // This constant belongs to the GL context, not to the vertex array. Meshes without
            // normals all read the value current at their draw, so attribute 1 must not be given
            // another constant elsewhere.
            glVertexAttrib3f(1, 0.0f, 0.0f, -1.0f);
        }
        mesh.hasUvs = view.uvs.size() == view.positions.size();
        if (mesh.hasUvs) {
            glGenBuffers(1, &mesh.uvs);
            glBindBuffer(GL_ARRAY_BUFFER, mesh.uvs);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(view.uvs.size_bytes()), view.uvs.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        } else {
            glDisableVertexAttribArray(2);
            glVertexAttrib2f(2, 0.0f, 0.0f);
        }
        glGenBuffers(1, &mesh.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
        // Indices that point past the vertices would read outside the buffers: such a mesh is not drawn.
        const auto tooLarge = std::find_if(view.indices.begin(), view.indices.end(),
            [&](uint32_t index) { return index >= view.positions.size(); });
        // Whole triangles only: 8 indices give 8 / 3 * 3 = 6. A count of 0 makes DrawMesh skip the
        // mesh, while its entry stays in the map, so the message below appears once per build and
        // not on each draw.
        mesh.indexCount = tooLarge == view.indices.end() ? static_cast<GLsizei>(view.indices.size() / 3 * 3) : 0;
        if (tooLarge != view.indices.end()) {
            const SceneObject* object = renderer.GetSceneObject();
            Log::Format("{0}: mesh: indices[{1}] is {2}, past its {3} vertices; the mesh is not drawn",
                object ? object->GetName() : std::string("(no object)"), tooLarge - view.indices.begin(), *tooLarge,
                view.positions.size());
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(view.indices.size_bytes()), view.indices.data(), GL_STATIC_DRAW);
        // The vertex array records its element buffer: left bound, it would take on the next one
        // bound for something else.
        glBindVertexArray(0);
        mesh.vertexCount = view.positions.size();
        mesh.version = version;
        // The entry holds the data weakly and does not keep it alive. Once the data is gone, lock
        // gives null, which differs from any new mesh and marks the entry stale.
        mesh.source = data;
        mesh.owner = &renderer;
        // The sphere comes from the undeformed positions and is not recomputed when the version
        // changes. A size of (3, 4, 0) has a diagonal of 5, so the radius is 2.5, or 3.75 for a
        // deformed mesh.
        const Bounds bounds = ComputeBounds(data->positions);
        mesh.center = bounds.Center();
        // A bent copy stays near its flat shape; the margin keeps it from being culled early.
        mesh.radius = glm::length(bounds.Size()) * (deformed ? 0.75f : 0.5f);
    } else if (deformed && mesh.version != version) {
        // The vertex count was compared above, so the new positions fit the existing buffer
        // exactly.
        glBindBuffer(GL_ARRAY_BUFFER, mesh.positions);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(view.positions.size_bytes()), view.positions.data());
        if (view.normals.size() == view.positions.size()) {
            glBindBuffer(GL_ARRAY_BUFFER, mesh.normals);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(view.normals.size_bytes()), view.normals.data());
        }
        mesh.version = version;
    }
    // Stamped before DrawMesh tests the frustum, so a mesh out of view still counts as used.
    mesh.lastUsed = frame;
    return &mesh;
}

// Needed again after UI or particles have been drawn: UseUiState turns off culling and
// multisampling, and Flush switches the program.
void Renderer::State::UseMeshState()
{
    glUseProgram(meshProgram);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glEnable(GL_MULTISAMPLE);
    // The world is left-handed: seen from outside, a face's corners run clockwise on the screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
}

// Returns true only if the mesh was drawn, and false when it has nothing to draw or lies outside
// the frustum.
bool Renderer::State::DrawMesh(MeshRenderer& renderer, const Frustum& frustum)
{
    GpuMesh* mesh = Upload(renderer);
    if (!mesh || mesh->indexCount == 0) {
        return false;
    }
    const glm::mat4 model = renderer.GetTransform()->LocalToWorldMatrix();
    // The lengths of the matrix columns are the scales along each axis. The largest one is used so
    // that the sphere still covers an unevenly scaled mesh: scales (1, 3, 2) and radius 2 give a
    // reach of 6.
    const glm::vec3 scale{glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))};
    const float reach = mesh->radius * std::max({scale.x, scale.y, scale.z});
    if (!frustum.Sees(glm::vec3(model * glm::vec4(mesh->center, 1.0f)), reach)) {
        return false;
    }
    const Material& material = renderer.GetMaterial();
    // The inverse transpose keeps normals square to their surface under uneven scale.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(meshModel, 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix3fv(meshNormalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4fv(meshColor, 1, glm::value_ptr(material.color));
    GLuint texture = white;
    if (!material.texture.empty() && mesh->hasUvs) {
        if (const Texture& picture = textures->Get(material.texture); picture.id) {
            texture = picture.id;
        }
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(mesh->vertexArray);
    if (material.outlineWidth > 0.0f) {
        // The border: the mesh grown in its outline plane, in one flat colour, pushed back in depth
        // so that the mesh itself wins wherever the two meet; it shows only where it stands out.
        glUniform1f(meshInflate, material.outlineWidth);
        glUniform1i(meshUnlit, 1);
        glUniform4fv(meshColor, 1, glm::value_ptr(material.outlineColor));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 8.0f);
        glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        glDisable(GL_POLYGON_OFFSET_FILL);
        // Uniforms keep their values between draws, so the outline's settings are undone for the
        // mesh itself and for those after it.
        glUniform1f(meshInflate, 0.0f);
        glUniform1i(meshUnlit, 0);
        glUniform4fv(meshColor, 1, glm::value_ptr(material.color));
        ++stats.drawCalls;
    }
    glDrawElements(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    ++stats.drawCalls;
    ++stats.meshes;
    return true;
}

} // namespace engine::gl

/*
 * Draws UI canvases by walking each object tree depth first and gathering quads into one CPU-side
 * batch. DrawCanvas starts the walk, DrawNode visits an object and its children, and Quad and
 * Corners turn a rectangle into four world-space vertices. Flush sends the batch to GL when the
 * texture or alpha flag changes, when it is full, around a mask and at the end of a canvas. The
 * view-projection is read at the flush, so it must not change while quads are waiting.
 */
#include "engine/gl/RendererState.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Mask.h"
#include "engine/ui/TextLabel.h"

#include <glm/gtc/type_ptr.hpp>

namespace engine::gl {

// Draws all waiting quads in one call and empties the list. GL state such as the stencil test
// applies at this moment, not when a quad was queued, so code that changes such state has to flush
// first.
void Renderer::State::Flush()
{
    if (vertices.empty()) {
        return;
    }
    glUseProgram(uiProgram);
    glUniformMatrix4fv(uiViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1i(uiAlphaOnly, batchAlphaOnly);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batchTexture);
    glBindVertexArray(uiVertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, uiVertexBuffer);
    const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex));
    // Orphaning the buffer lets the driver keep drawing from the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuads * 4 * sizeof(UiVertex)), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
    // Each quad has four vertices and six indices: 8 vertices give 8 / 4 * 6 = 12. The indices
    // come from the element buffer recorded in uiVertexArray.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices.size() / 4 * 6), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    vertices.clear();
}

void Renderer::State::Corners(const glm::vec3 (&corners)[4], float u0, float v0, float u1, float v1, uint32_t color,
    GLuint texture, int alphaOnly)
{
    // The flush comes before the batch fields change, or the waiting quads would be drawn with the
    // new texture. The size test keeps the list within the 8192 * 4 = 32768 vertices that Flush
    // allocates.
    if (texture != batchTexture || alphaOnly != batchAlphaOnly || vertices.size() + 4 > kMaxQuads * 4) {
        Flush();
        batchTexture = texture;
        batchAlphaOnly = alphaOnly;
    }
    // Lower-left, upper-left, upper-right, lower-right; v runs down the picture.
    vertices.push_back({corners[0], {u0, v1}, color});
    vertices.push_back({corners[1], {u0, v0}, color});
    vertices.push_back({corners[2], {u1, v0}, color});
    vertices.push_back({corners[3], {u1, v1}, color});
    ++stats.uiQuads;
}

void Renderer::State::Quad(const glm::mat4& model, const Rect& area, float u0, float v0, float u1, float v1,
    uint32_t color, GLuint texture, int alphaOnly)
{
    // Written as negated comparisons so that a NaN size is turned away too.
    if (!(area.width > 0.0f) || !(area.height > 0.0f)) {
        return;
    }
    // The model matrix is applied here on the CPU, which lets quads of different objects share one
    // draw.
    const auto corner = [&](float x, float y) { return glm::vec3(model * glm::vec4(x, y, 0.0f, 1.0f)); };
    const float x0 = area.x, y0 = area.y, x1 = area.x + area.width, y1 = area.y + area.height;
    const glm::vec3 corners[4] = {corner(x0, y0), corner(x0, y1), corner(x1, y1), corner(x1, y0)};
    Corners(corners, u0, v0, u1, v1, color, texture, alphaOnly);
}

void Renderer::State::DrawImage(Image& image, LayoutRect& rect)
{
    const float alpha = image.GetEffectiveAlpha();
    if (!(alpha > 0.0f)) {
        return;
    }
    const Rect whole = rect.GetRect();
    const Rect drawn = image.GetDrawnRect();
    glm::vec4 color = image.GetColor();
    color.a = alpha;
    GLuint texture = white;
    if (!image.GetSpritePath().empty()) {
        if (const Texture& sprite = textures->Get(image.GetSpritePath()); sprite.id) {
            texture = sprite.id;
        }
    }
    // A filled image shows the same share of its picture as of its rectangle.
    float u0 = 0.0f, u1 = 1.0f;
    // A picture 200 wide of which the first 50 are drawn gets u0 = 0 and u1 = 50 / 200 = 0.25. The
    // test avoids dividing by a zero width.
    if (whole.width > 0.0f) {
        u0 = (drawn.x - whole.x) / whole.width;
        u1 = (drawn.x + drawn.width - whole.x) / whole.width;
    }
    Quad(rect.LocalToWorldMatrix(), drawn, u0, 0.0f, u1, 1.0f, PackColor(color), texture, 0);
}

void Renderer::State::MaskPass(LayoutRect& rect, bool entering)
{
    // Nested masks count up in the stencil: a fragment below a mask is drawn only where every
    // mask above it has marked the stencil.
    Flush();
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_EQUAL, entering ? stencilLevel : stencilLevel + 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, entering ? GL_INCR : GL_DECR);
    Quad(rect.LocalToWorldMatrix(), rect.GetRect(), 0, 0, 1, 1, 0xFFFFFFFFu, white, 0);
    // Quad only queues the mask's rectangle; it has to be drawn before colour writes and the
    // stencil operation are put back.
    Flush();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    stencilLevel += entering ? 1 : -1;
    glStencilFunc(GL_EQUAL, stencilLevel, 0xFF);
}

// Draws an object before its children and the children in order, so later ones land on top. An
// inactive object hides its whole subtree; one without a LayoutRect draws nothing itself, but its
// children are still visited.
void Renderer::State::DrawNode(SceneObject& object)
{
    if (!object.IsActiveSelf()) {
        return;
    }
    auto* rect = dynamic_cast<LayoutRect*>(object.GetTransform());
    Mask* mask = nullptr;
    if (rect) {
        Graphic* graphic = rect->LinkedGraphic();
        mask = rect->LinkedMask();
        if (mask && !mask->IsEnabled()) {
            mask = nullptr;
        }
        // The graphic is drawn before its own mask is entered, so that mask does not clip it. A
        // disabled mask counts as none and cannot hide the graphic.
        if (graphic && graphic->IsEnabled() && (!mask || mask->GetShowGraphic())) {
            if (auto* image = dynamic_cast<Image*>(graphic)) {
                DrawImage(*image, *rect);
            } else if (auto* label = dynamic_cast<TextLabel*>(graphic)) {
                DrawText(*label, *rect);
            }
        }
        if (mask) {
            MaskPass(*rect, true);
        }
    }
    Transform* transform = object.GetTransform();
    const int count = transform->ChildCount();
    for (int i = 0; i < count; ++i) {
        if (Transform* child = transform->GetChild(i)) {
            DrawNode(*child->GetSceneObject());
        }
    }
    // A mask is found only through a LayoutRect, so rect is not null here.
    if (mask) {
        MaskPass(*rect, false);
    }
}

void Renderer::State::DrawCanvas(Canvas& canvas)
{
    canvas.UpdatePlacement();
    SceneObject* object = canvas.GetSceneObject();
    if (!object) {
        return;
    }
    ++stats.canvases;
    stencilLevel = 0;
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    DrawNode(*object);
    // The last quads must go out under this canvas's view-projection and stencil test.
    Flush();
}

void Renderer::State::UseUiState(bool depthTested)
{
    // Rectangles stay crisp and glyphs keep their own smoothing: the UI is rasterised as with one
    // sample, which it then fills whole.
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_CULL_FACE);
    // Without depth writes, quads in one plane do not reject each other under GL_LESS, and draw
    // order decides which is on top.
    glDepthMask(GL_FALSE);
    if (depthTested) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

} // namespace engine::gl

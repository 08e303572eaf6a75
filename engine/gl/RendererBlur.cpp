#include "engine/gl/RendererState.h"



namespace engine::gl {

namespace {

// Gaussian passes of the blur at a quarter of the size, each pair as wide as one-texel steps allow.
constexpr int kBlurRepeats = 3;

} // namespace

void Renderer::State::Blur(float strength)
{
    // Passes that each switch the target, which the driver must finish before the next: a box
    // filter down to a quarter of the size, horizontal and vertical Gaussians there, and the result
    // back over the whole view with linear filtering. The box filter first keeps fine detail from
    // aliasing into stripes.
    Resolve();
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVertexArray);
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, blurA.width, blurA.height);
    glBindFramebuffer(GL_FRAMEBUFFER, blurA.framebuffer);
    glUseProgram(downsampleProgram);
    glUniform2f(downsampleTexel, 1.0f / static_cast<float>(scene.width), 1.0f / static_cast<float>(scene.height));
    glBindTexture(GL_TEXTURE_2D, scene.color);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    // The folded taps sit between neighbouring texels: a step beyond one texel would skip some and
    // print a grid. The strength narrows the step within that, and repeats widen the blur.
    const float step = 0.5f + 0.5f * strength;
    glUseProgram(blurProgram);
    for (int pass = 0; pass < kBlurRepeats; ++pass) {
        glBindFramebuffer(GL_FRAMEBUFFER, blurB.framebuffer);
        glBindTexture(GL_TEXTURE_2D, blurA.color);
        glUniform2f(blurStep, step / static_cast<float>(blurA.width), 0.0f);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindFramebuffer(GL_FRAMEBUFFER, blurA.framebuffer);
        glBindTexture(GL_TEXTURE_2D, blurB.color);
        glUniform2f(blurStep, 0.0f, step / static_cast<float>(blurA.height));
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, DrawTarget());
    glViewport(0, 0, scene.width, scene.height);
    glUseProgram(copyProgram);
    glBindTexture(GL_TEXTURE_2D, blurA.color);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls += 2 + 2 * kBlurRepeats;
    glEnable(GL_BLEND);
    glEnable(GL_STENCIL_TEST);
    stats.blurred = true;
}

} // namespace engine::gl

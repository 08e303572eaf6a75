/*
 * Holds the GLSL sources of the built-in shaders: textured UI quads, lit meshes, and the full-view
 * steps that shrink, blur and copy a picture. The attribute locations here and the vertex layouts
 * set up in C++ must agree. The full-view fragment shaders read the v_Uv that kFullViewVertex
 * derives from the vertex index, so they need no vertex buffer.
 */
#include "engine/gl/RendererState.h"

namespace engine::gl {

// Positions arrive in world space, already transformed by Quad or DrawParticles, so there is no
// model matrix.
const char* const kUiVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
uniform mat4 u_ViewProjection;
out vec2 v_Uv;
out vec4 v_Color;
void main() {
    v_Uv = a_Uv;
    v_Color = a_Color;
    gl_Position = u_ViewProjection * vec4(a_Position, 1.0);
}
)";

// With u_AlphaOnly at 1, the red channel serves as coverage and the colour comes from the vertex
// alone: red 0.5 and a vertex alpha of 0.8 give alpha 0.4.
const char* const kUiFragment = R"(#version 330 core
in vec2 v_Uv;
in vec4 v_Color;
uniform sampler2D u_Texture;
uniform int u_AlphaOnly;
out vec4 o_Color;
void main() {
    vec4 texel = texture(u_Texture, v_Uv);
    if (u_AlphaOnly == 1) {
        texel = vec4(1.0, 1.0, 1.0, texel.r);
    }
    o_Color = texel * v_Color;
}
)";

// An u_Inflate of 0.1 moves (2, 1, 5) to (2.2, 1.1, 5), and 0 leaves the mesh as it is.
const char* const kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_Uv;
uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
uniform mat3 u_NormalMatrix;
uniform float u_Inflate;
out vec3 v_Normal;
out vec2 v_Uv;
void main() {
    v_Normal = u_NormalMatrix * a_Normal;
    // Pictures are stored top row first; mesh uvs start at the lower-left.
    v_Uv = vec2(a_Uv.x, 1.0 - a_Uv.y);
    // A border pass grows the mesh in its outline plane (x, y) about its own origin.
    vec3 position = a_Position;
    position.xy *= 1.0 + u_Inflate;
    gl_Position = u_ViewProjection * (u_Model * vec4(position, 1.0));
}
)";

// Light facing away is clamped to 0, which leaves the ambient part: ambient 0.3, light 0.7 and a
// dot product of 0.5 scale the colour by 0.65. u_ToLight has to be a unit vector in world space,
// like the normal. The unlit branch ignores the texture, which gives outlines their flat colour.
const char* const kMeshFragment = R"(#version 330 core
in vec3 v_Normal;
in vec2 v_Uv;
uniform vec4 u_Color;
uniform sampler2D u_Texture;
uniform vec3 u_ToLight;
uniform vec3 u_LightColor;
uniform vec3 u_Ambient;
uniform int u_Unlit;
out vec4 o_Color;
void main() {
    if (u_Unlit != 0) {
        o_Color = u_Color;
        return;
    }
    vec3 normal = normalize(v_Normal);
    float diffuse = max(dot(normal, u_ToLight), 0.0);
    vec4 base = u_Color * texture(u_Texture, v_Uv);
    o_Color = vec4(base.rgb * (u_Ambient + u_LightColor * diffuse), base.a);
}
)";

// A triangle that covers the whole viewport, made from the vertex index alone.
const char* const kFullViewVertex = R"(#version 330 core
out vec2 v_Uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_Uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// One direction of a separable Gaussian blur, nine taps folded into five linear fetches.
const char* const kBlurFragment = R"(#version 330 core
in vec2 v_Uv;
uniform sampler2D u_Texture;
uniform vec2 u_Step;
out vec4 o_Color;
void main() {
    vec4 sum = texture(u_Texture, v_Uv) * 0.2270270270;
    sum += texture(u_Texture, v_Uv + u_Step * 1.3846153846) * 0.3162162162;
    sum += texture(u_Texture, v_Uv - u_Step * 1.3846153846) * 0.3162162162;
    sum += texture(u_Texture, v_Uv + u_Step * 3.2307692308) * 0.0702702703;
    sum += texture(u_Texture, v_Uv - u_Step * 3.2307692308) * 0.0702702703;
    o_Color = sum;
}
)";

// The average of 4 × 4 source pixels in four linear fetches, for a quarter-size target.
const char* const kDownsampleFragment = R"(#version 330 core
in vec2 v_Uv;
uniform sampler2D u_Texture;
uniform vec2 u_SourceTexel;
out vec4 o_Color;
void main() {
    vec4 sum = texture(u_Texture, v_Uv + u_SourceTexel * vec2(-1.0, -1.0));
    sum += texture(u_Texture, v_Uv + u_SourceTexel * vec2(1.0, -1.0));
    sum += texture(u_Texture, v_Uv + u_SourceTexel * vec2(-1.0, 1.0));
    sum += texture(u_Texture, v_Uv + u_SourceTexel * vec2(1.0, 1.0));
    o_Color = sum * 0.25;
}
)";

// The texture's own filter does any scaling: Blur uses this to stretch the quarter-size result
// over the view, smoothed by the linear filter from Target::Make.
const char* const kCopyFragment = R"(#version 330 core
in vec2 v_Uv;
uniform sampler2D u_Texture;
out vec4 o_Color;
void main() {
    o_Color = texture(u_Texture, v_Uv);
}
)";

} // namespace engine::gl

// Cost of bending a sticker-sized mesh of about 2000 vertices once (the angle changed), and of one
// frame's simulation of 30 playing particle effects. Each counts the heap allocations made inside
// the timed loop, which must stay at zero.

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"
#include "engine/render/BendDeformer.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEffect.h"

#include "tests/support/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A rounded sticker outline, sliced finely enough for the mesh to reach `vertices`.
std::shared_ptr<const engine::MeshData> StickerMesh(size_t vertices)
{
    std::vector<glm::vec2> outline;
    for (int i = 0; i < 24; ++i) {
        const float a = static_cast<float>(i) * 6.28318531f / 24.0f;
        const float wobble = 1.0f + 0.15f * std::cos(5.0f * a);
        outline.emplace_back(1.5f * wobble * std::cos(a), 1.0f * wobble * std::sin(a));
    }
    for (int segments = 1;; ++segments) {
        auto mesh = engine::MakeExtrudedOutline(outline, 0.05f, segments);
        if (mesh->VertexCount() >= vertices) {
            return std::make_shared<const engine::MeshData>(std::move(*mesh));
        }
    }
}

void BM_BendOnce(benchmark::State& state)
{
    engine::Log::SetEchoToStderr(false);
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    engine.Step();
    const auto mesh = StickerMesh(2000);
    engine::SceneObject* sticker = engine::SceneObject::Create("Sticker");
    sticker->AddComponent<engine::MeshRenderer>(mesh, engine::Material{});
    auto* bend = sticker->AddComponent<engine::BendDeformer>();
    bend->SetAngle(130.0f);
    engine.Step(); // the buffers exist from here on
    float angle = 0.0f;
    const tesk::test::AllocationWindow window;
    for (auto _ : state) {
        // A new angle every time, as while a tween runs, never 0 (which draws the flat mesh).
        angle = angle >= 130.0f ? 1.0f : angle + 1.0f;
        bend->SetAngle(angle);
        benchmark::DoNotOptimize(bend->Refresh());
    }
    // Read before the counters are set: adding one allocates.
    const long made = window.Count();
    state.counters["vertices"] = static_cast<double>(mesh->VertexCount());
    state.counters["allocs_per_iter"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BendOnce)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Bursts of 30 particles, as the match effects play them, kept alive for the whole run.
void BM_ParticleFrame(benchmark::State& state)
{
    engine::Log::SetEchoToStderr(false);
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    engine.Step();
    std::vector<engine::ParticleEffect*> effects;
    engine::ParticleSettings settings;
    settings.count = 30;
    settings.lifetime = 1.0e6f;
    settings.speed = 2.0f;
    for (int i = 0; i < 30; ++i) {
        engine::SceneObject* object = engine::SceneObject::Create("Burst");
        object->GetTransform()->SetPosition({static_cast<float>(i), 0.0f, 0.0f});
        effects.push_back(object->AddComponent<engine::ParticleEffect>(settings));
        effects.back()->Play();
    }
    const tesk::test::AllocationWindow window;
    for (auto _ : state) {
        for (engine::ParticleEffect* effect : effects) {
            effect->Simulate(1.0f / 60.0f);
        }
        benchmark::DoNotOptimize(effects.front()->Particles().data());
    }
    const long made = window.Count();
    state.counters["allocs_per_iter"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

// Frame cost of the core loop, and the cost of building and loading a scene.

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace corebench {

// Module types of their own, so that the engine holds as many modules as a running game does. Named
// like the engine's modules (outside an unnamed namespace), so their type names compare alike.
template <int N>
struct BenchModule : engine::EngineModule {
    int value = N;
};

} // namespace corebench

namespace {

using corebench::BenchModule;

// Does no work beyond a compiler barrier, so the measured time is the engine's own cost of
// visiting a component.
class EmptyStep : public engine::Cloneable<EmptyStep> {
public:
    void OnUpdate() override { benchmark::ClobberMemory(); }
};

// One component per object, which lets the callers use the object count as the component count.
void BuildObjects(int count)
{
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* object = engine::SceneObject::Create("Object");
        object->GetTransform()->SetLocalPosition(glm::vec3(static_cast<float>(i), 0.0f, 0.0f));
        object->AddComponent<EmptyStep>();
    }
}

void BM_FrameWithActiveObjects(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    engine.RegisterScene("Bench", [count](engine::Scene) { BuildObjects(count); });
    engine.LoadScene("Bench", engine::LoadSceneMode::Single);
    // The load completes inside a step, so these untimed ones keep the building of the objects out
    // of the frame figure.
    for (int i = 0; i < 3; ++i) {
        engine.Step();
    }
    for (auto _ : state) {
        engine.Step();
    }
    // Seconds per component step, frame cost spread over the components.
    state.counters["per_component"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithActiveObjects)->Arg(1000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every iteration gets a new engine, and the clock runs only for the step that carries out the
// load.
void BM_BuildAndLoadScene(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    engine::Log::SetEchoToStderr(false);
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<engine::Engine>(std::make_unique<engine::HeadlessPlatform>());
        engine->RegisterScene("Bench", [count](engine::Scene) { BuildObjects(count); });
        engine->LoadScene("Bench", engine::LoadSceneMode::Single);
        state.ResumeTiming();
        engine->Step(); // the load completes in this frame
        state.PauseTiming();
        // Destroyed by hand while the clock is stopped: left to the end of the scope, the teardown
        // would come after ResumeTiming and be counted.
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildAndLoadScene)->Arg(1000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

template <int... N>
void MakeModules(engine::Engine& engine, std::integer_sequence<int, N...>)
{
    (engine.GetModule<BenchModule<N>>(), ...);
}

// A facade's reach to its module, made last among sixteen: what a per-frame call pays for it.
void BM_ModuleLookup(benchmark::State& state)
{
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    MakeModules(engine, std::make_integer_sequence<int, 16>{});
    for (auto _ : state) {
        engine::Engine* current = engine::Engine::Current();
        benchmark::DoNotOptimize(current->FindModule<BenchModule<15>>());
    }
}
BENCHMARK(BM_ModuleLookup)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

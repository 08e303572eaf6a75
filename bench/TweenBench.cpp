// Cost of one frame's tween step with many running tweens, and of one frame's task step with many
// pending delays. Each runs the step by hand, so the figure is the step's alone.

#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskModule.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenModule.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Longer than any run, so that every tween stays running.
constexpr float kForever = 1.0e6f;

void ReportPerItem(benchmark::State& state, const char* name)
{
    state.counters[name] = benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// World moves: the usual tween of the gameplay, and the dearest one (a world write).
void BM_TweenStepMoves(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    engine.Step();
    for (int i = 0; i < count; ++i) {
        engine::Transform* object = engine::SceneObject::Create("Object")->GetTransform();
        engine::Tweens::Move(object, {static_cast<float>(i), 1.0f, 0.0f}, kForever);
    }
    engine.Step();
    engine.Step();
    engine::TweenModule& tweens = engine.GetModule<engine::TweenModule>();
    for (auto _ : state) {
        tweens.Step();
    }
    ReportPerItem(state, "per_tween");
}
BENCHMARK(BM_TweenStepMoves)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Free values handed to a setter, half of them in sequences with a per-step callback.
void BM_TweenStepValuesAndSequences(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    engine.Step();
    std::vector<float> values(static_cast<size_t>(count));
    int steps = 0;
    for (int i = 0; i < count; ++i) {
        float* value = &values[static_cast<size_t>(i)];
        engine::Tween tween = engine::Tweens::Value(0.0f, 1.0f, kForever, [value](float v) { *value = v; });
        if (i % 2 == 0) {
            engine::Tweens::MakeSequence().Append(tween).SetEase(engine::Ease::OutBack).OnUpdate([&steps] { ++steps; });
        }
    }
    engine.Step();
    engine.Step();
    engine::TweenModule& tweens = engine.GetModule<engine::TweenModule>();
    for (auto _ : state) {
        tweens.Step();
        benchmark::DoNotOptimize(values.data());
    }
    benchmark::DoNotOptimize(steps);
    ReportPerItem(state, "per_tween");
}
BENCHMARK(BM_TweenStepValuesAndSequences)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

engine::Task WaitLong()
{
    co_await engine::Delay(2000000000);
}

void BM_TaskStepPendingDelays(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    engine.Step();
    for (int i = 0; i < count; ++i) {
        WaitLong();
    }
    engine.Step();
    engine::TaskModule& tasks = engine.GetModule<engine::TaskModule>();
    for (auto _ : state) {
        tasks.Step();
    }
    ReportPerItem(state, "per_delay");
}
BENCHMARK(BM_TaskStepPendingDelays)->Arg(10000)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

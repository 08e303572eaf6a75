// Cost of the animation step: a frame with 200 playing clips (the figure the engine is held to),
// the same with state animators, and one player's pose on its own.

#include "engine/anim/ClipPlayer.h"
#include "engine/anim/StateAnimator.h"
#include "engine/core/Engine.h"
#include "engine/core/HeadlessPlatform.h"
#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

namespace {

// Five curves over the object and a child: linear and smooth keys, Euler angles, a child path.
std::shared_ptr<const engine::AnimationClip> BusyClip()
{
    engine::AnimationClip clip("Busy");
    // Looping keeps the clip playing however many frames the benchmark asks for, although the
    // curves end after one second.
    clip.SetWrapMode(engine::WrapMode::Loop);
    clip.AddCurve("", "localPosition.x", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 5.0f));
    clip.AddCurve("", "localPosition.y", engine::AnimationCurve::Smooth({{0.0f, 0.0f}, {0.5f, 2.0f}, {1.0f, 0.0f}}));
    clip.AddCurve("", "localEulerAngles.z", engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 360.0f));
    clip.AddCurve("Face", "localScale.x", engine::AnimationCurve::Smooth({{0.0f, 1.0f}, {1.0f, 2.0f}}));
    clip.AddCurve("Face", "localScale.y", engine::AnimationCurve::Smooth({{0.0f, 1.0f}, {1.0f, 2.0f}}));
    // Shared and const, because RunFrames hands this one clip to all of its objects.
    return std::make_shared<const engine::AnimationClip>(std::move(clip));
}

// The child has to be called "Face", the path that two of BusyClip's curves use to find their
// target.
engine::SceneObject* MakeObject()
{
    engine::SceneObject* object = engine::SceneObject::Create("Animated");
    engine::SceneObject* face = engine::SceneObject::Create("Face");
    face->GetTransform()->SetParent(object->GetTransform(), false);
    return object;
}

// What each object carries besides its transform. The benchmarks differ only in this, so the None
// run can be subtracted from the other two.
enum class Kind { None, ClipPlayers, StateAnimators };

void RunFrames(benchmark::State& state, Kind kind)
{
    const int count = static_cast<int>(state.range(0));
    engine::Log::SetEchoToStderr(false);
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    const auto clip = BusyClip();
    auto controller = std::make_shared<engine::AnimatorController>();
    controller->AddClip(clip);
    // The state names its clip by text, which must match the name given in BusyClip.
    controller->AddState("Start", "Busy");
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* object = MakeObject();
        if (kind == Kind::ClipPlayers) {
            auto* player = object->AddComponent<engine::ClipPlayer>();
            player->AddClip(clip);
            player->Play("Busy");
        } else if (kind == Kind::StateAnimators) {
            auto* animator = object->AddComponent<engine::StateAnimator>();
            animator->SetController(controller);
            animator->Play("Start");
        }
    }
    // Untimed steps, so that first-frame work of the new components stays out of the figure.
    for (int i = 0; i < 3; ++i) {
        engine.Step();
    }
    for (auto _ : state) {
        engine.Step();
    }
    // A rate turned upside down gives seconds per player and frame: 200 players in a 100 µs frame
    // read as 0.5 µs. The rest of the frame's cost is included in that share.
    state.counters["per_player"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same objects without players: what the frame costs without animation.
void BM_FrameWithoutPlayers(benchmark::State& state) { RunFrames(state, Kind::None); }
void BM_FrameWithPlayingClips(benchmark::State& state) { RunFrames(state, Kind::ClipPlayers); }
void BM_FrameWithStateAnimators(benchmark::State& state) { RunFrames(state, Kind::StateAnimators); }
// The argument is the object count read through state.range(0); of the five repetitions only the
// aggregates are printed.
BENCHMARK(BM_FrameWithoutPlayers)->Arg(200)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameWithPlayingClips)->Arg(200)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameWithStateAnimators)->Arg(200)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One player's pose without the frame around it.
void BM_SampleOnePlayer(benchmark::State& state)
{
    engine::Engine engine(std::make_unique<engine::HeadlessPlatform>());
    engine::SceneObject* object = MakeObject();
    auto* player = object->AddComponent<engine::ClipPlayer>();
    engine::ClipState* clipState = player->AddClip(BusyClip());
    // Enabled by hand in place of Play, since no engine step runs here and Sample is called
    // directly.
    clipState->SetEnabled(true);
    float time = 0.0f;
    for (auto _ : state) {
        // The time soon passes the clip's single second, so the samples cover the looping too.
        time += 0.016f;
        clipState->SetTime(time);
        player->Sample();
        // Makes the compiler treat the written pose as used, so the writes cannot be optimised
        // away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SampleOnePlayer)->Unit(benchmark::kNanosecond);

} // namespace

// Its own program: it replaces the global allocation functions to count every heap allocation.

#include "engine/tasks/Task.h"
#include "engine/tween/Tween.h"

#include "tests/support/EngineFixture.h"

#include <cstdlib>
#include <new>

namespace {

long g_Allocations = 0;

} // namespace

void* operator new(std::size_t size)
{
    ++g_Allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using engine::Ease;
using engine::SceneObject;
using engine::Task;
using engine::Transform;
using engine::Tween;
using engine::Tweens;

class FadeAndFill : public engine::Cloneable<FadeAndFill> {
public:
    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha) { m_Alpha = alpha; }
    float GetFillAmount() const { return m_Fill; }
    void SetFillAmount(float fill) { m_Fill = fill; }

private:
    float m_Alpha = 0.0f;
    float m_Fill = 0.0f;
};

class AllocationTest : public tesk::test::EngineFixture {
protected:
    AllocationTest() { Step(); }
};

Task AwaitTween(Tween tween, int& resumed)
{
    co_await tween;
    ++resumed;
}

Task WaitLong(int& resumed)
{
    co_await engine::Delay(60000);
    ++resumed;
}

TEST_F(AllocationTest, TheCounterSeesTheLibrarysAllocations)
{
    const long before = g_Allocations;
    // A capture too big for the callable's inline buffer has to go to the heap.
    double a = 1, b = 2, c = 3, d = 4;
    Tweens::Value(0.0f, 1.0f, 1.0f, [a, b, c, d](float) { (void)(a + b + c + d); });
    EXPECT_GT(g_Allocations, before);
}

TEST_F(AllocationTest, RunningTweensAndTheirWaitingTasksAllocateNothingPerFrame)
{
    double sum = 0;
    int updates = 0;
    int resumed = 0;
    std::vector<Task> tasks;
    for (int i = 0; i < 1000; ++i) {
        Transform* object = SceneObject::Create("Object")->GetTransform();
        auto* ui = object->GetSceneObject()->AddComponent<FadeAndFill>();
        const float to = static_cast<float>(i);
        Tween tween;
        switch (i % 8) {
        case 0: tween = Tweens::Move(object, {to, 1.0f, 2.0f}, 100.0f); break;
        case 1: tween = Tweens::Rotate(object, engine::QuatFromEuler({0.0f, to, 0.0f}), 100.0f); break;
        case 2: tween = Tweens::RotateEuler(object, {to, 180.0f, 0.0f}, 100.0f); break;
        case 3: tween = Tweens::Scale(object, glm::vec3(2.0f), 100.0f).SetEase(Ease::OutBack); break;
        case 4: tween = Tweens::Fade(ui, 1.0f, 100.0f); break;
        case 5: tween = Tweens::Fill(ui, 1.0f, 100.0f).SetEase(Ease::InOutElastic); break;
        case 6: {
            double a = 1, b = 2, c = 3;
            tween = Tweens::Value(0.0f, to, 100.0f, [&sum, a, b, c](float v) { sum += v + a + b + c; });
            break;
        }
        case 7:
            tween = Tweens::MakeSequence()
                        .Append(Tweens::Value(0.0f, 1.0f, 50.0f, [&sum](float v) { sum += v; }))
                        .Append(Tweens::Move(object, {0.0f, to, 0.0f}, 50.0f))
                        .SetEase(Ease::OutBack)
                        .OnUpdate([&updates] { ++updates; });
            break;
        }
        if (i % 10 == 0) {
            tasks.push_back(AwaitTween(tween, resumed));
            tasks.push_back(WaitLong(resumed));
        }
    }
    Step(3); // first steps take the start values

    const long before = g_Allocations;
    Step(120);
    EXPECT_EQ(g_Allocations - before, 0);

    EXPECT_EQ(Tweens::ActiveCount(), 1000 + 125 * 2);
    EXPECT_EQ(engine::Tasks::WaitingCount(), 200);
    EXPECT_EQ(updates, 125 * 123);
    EXPECT_EQ(resumed, 0);
}

} // namespace

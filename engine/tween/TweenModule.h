#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Ref.h"
#include "engine/tween/Tween.h"

#include <memory>
#include <vector>

namespace engine {

// The running tweens of one engine. Made at the first tween and destroyed with its engine; it
// advances its tweens in the frame's tween step. Game code uses Tweens and the handles; this class
// is for the handles and for tools that drive a step by hand (benchmarks).
class TweenModule : public EngineModule {
public:
    TweenModule();
    ~TweenModule() override;

    // The current engine's module, made if missing; null when no engine runs.
    static TweenModule* Get();
    // The current engine's module if it has one.
    static TweenModule* Find();

    // The frame's tween step: advances every active tween by the frame's game delta.
    void Step();

    TweenSettings& Settings() { return m_Settings; }
    int ActiveCount() const;
    void KillAll();

private:
    friend class Tween;
    friend class Sequence;
    friend class Tweens;

    enum class Kind : uint8_t { Value, Property, Move, Rotate, RotateEuler, Scale, Sequence };
    enum class State : uint8_t { Running, Completed, Killed };
    static constexpr uint32_t kNone = 0xffffffffu;

    struct Record {
        uint32_t serial = 0; // 0 while the slot is free
        Kind kind = Kind::Value;
        State state = State::Running;
        bool started = false;
        Ease ease = Ease::OutQuad;
        float overshoot = kBackOvershoot;
        float duration = 0;
        double elapsed = 0;
        int64_t madeInFrame = 0;
        Ref<Object> target; // the transform or component written; unset for free values
        Ref<Object> owner;  // set by SetOwner
        // Start and end: xyz for vectors and angles, xyzw for rotations, x for floats.
        glm::vec4 from{0.0f};
        glm::vec4 to{0.0f};
        std::function<void(float)> setter;
        Tweens::FloatGetter getFloat = nullptr;
        Tweens::FloatSetter setFloat = nullptr;
        std::function<void()> onUpdate;
        std::function<void()> onComplete;
        // Inside a sequence: the sequence's slot, the start within it, and the fraction last written
        // (-1 before the first).
        uint32_t parent = kNone;
        double offset = 0;
        float lastFraction = -1.0f;
        std::vector<uint32_t> children; // a sequence's tweens, in order
    };

    // Slots never move, so a callback that makes tweens leaves the record being stepped in place.
    static constexpr uint32_t kChunkSize = 256;
    Record& At(uint32_t index) { return m_Chunks[index / kChunkSize][index % kChunkSize]; }
    const Record& At(uint32_t index) const { return m_Chunks[index / kChunkSize][index % kChunkSize]; }
    // The live record a handle names, or null.
    Record* Lookup(uint32_t index, uint32_t serial);
    const Record* Lookup(uint32_t index, uint32_t serial) const;
    // The running record a handle names in the current engine, or null.
    static Record* FindRunning(uint32_t index, uint32_t serial);

    Tween Make(Kind kind, Object* target, float duration);
    void Append(uint32_t sequence, uint32_t child);
    void Kill(Record& record);

    void Advance(Record& record, double delta);
    // Takes the start value from the target. False when the target is gone.
    bool Begin(Record& record);
    void Apply(Record& record, float eased);
    void ApplySequence(Record& sequence, double sequenceTime);
    void ApplyChild(uint32_t child, double sequenceTime);
    bool TargetAlive(const Record& record) const;
    void Release(uint32_t index);

    Engine* m_Engine = nullptr;
    int m_SystemId = 0;
    TweenSettings m_Settings;
    std::vector<std::unique_ptr<Record[]>> m_Chunks;
    uint32_t m_SlotCount = 0;
    std::vector<uint32_t> m_Free;
    std::vector<uint32_t> m_Running; // top-level tweens in the order they were made
};

} // namespace engine

/*
 * Runs tweens inside the engine's tween phase and gives game code handles to steer them. Making a
 * tween fills a slot in the module's record table and lists it as running; from the next frame on,
 * Step moves its clock forward, eases the time fraction and writes the result to the target. A
 * sequence is a record as well, but its eased time drives its children instead of a value. Handles
 * hold a slot index and a serial, and each call looks the record up again, so a handle to an ended
 * tween finds nothing. Ending a tween only marks its record; the slot is freed in the sweep that
 * closes Step.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenModule.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace engine {

namespace {

// Game time compares against ends with the same slack as the core's waits: sixty steps of 1/60 s
// add up to a hair under one second.
constexpr double kTimeSlack = 1e-6;

// Serials are unique for the run, across engines, so a handle kept from an earlier engine never
// names a tween of a later one.
uint32_t g_NextSerial = 1;

uint32_t NextSerial()
{
    const uint32_t serial = g_NextSerial++;
    // Serial 0 marks a free slot and a default handle, so the counter steps over it when it wraps:
    // after 0xffffffff comes 1.
    if (g_NextSerial == 0) {
        g_NextSerial = 1;
    }
    return serial;
}

// Turns negative, infinite and NaN lengths into 0. A sequence adds up its children's durations, so
// one bad value would otherwise spoil every offset after it.
float SafeDuration(float duration)
{
    return std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
}

// Exact at both ends, so a finished tween sits on its end value whatever the rounding in between.
template <class V>
V Lerp(const V& from, const V& to, float t)
{
    if (t == 1.0f) {
        return to;
    }
    if (t == 0.0f) {
        return from;
    }
    return from + (to - from) * t;
}

// The signed turn in degrees, within [-180, 180], that leads from one angle to the other. From 350
// to 10, fmod gives -340, and adding 360 makes it 20. fmod keeps the sign of its input, hence a
// correction on both sides.
float ShortestDelta(float from, float to)
{
    float delta = std::fmod(to - from, 360.0f);
    if (delta > 180.0f) {
        delta -= 360.0f;
    } else if (delta < -180.0f) {
        delta += 360.0f;
    }
    return delta;
}

glm::quat ToQuat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }
glm::vec4 FromQuat(const glm::quat& q) { return glm::vec4(q.x, q.y, q.z, q.w); }

} // namespace

// Module ------------------------------------------------------------------------------------------

TweenModule::TweenModule()
    : m_Engine(&Engine::Get())
{
    // The callback captures this, so the module must stay at its address and the destructor has to
    // remove the system before the module goes away.
    m_SystemId = m_Engine->AddSystem(Phase::Tweens, [this] { Step(); }, "tweens");
}

TweenModule::~TweenModule()
{
    m_Engine->RemoveSystem(m_SystemId);
}

TweenModule* TweenModule::Get()
{
    Engine* engine = Engine::Current();
    return engine ? &engine->GetModule<TweenModule>() : nullptr;
}

// Unlike Get, this never creates the module, so asking about or killing tweens does not bring one
// into being.
TweenModule* TweenModule::Find()
{
    Engine* engine = Engine::Current();
    return engine ? engine->FindModule<TweenModule>() : nullptr;
}

TweenModule::Record* TweenModule::Lookup(uint32_t index, uint32_t serial)
{
    // Free slots hold serial 0, so a default handle would match one of them if 0 were not turned
    // away first. The index check keeps At inside the chunks that exist.
    if (serial == 0 || index >= m_SlotCount) {
        return nullptr;
    }
    Record& record = At(index);
    return record.serial == serial ? &record : nullptr;
}

const TweenModule::Record* TweenModule::Lookup(uint32_t index, uint32_t serial) const
{
    return const_cast<TweenModule*>(this)->Lookup(index, serial);
}

// Takes a slot, freed ones first, and fills in what all kinds share; the caller then sets the end
// value or the accessors. The other fields are at their defaults already, because a slot is either
// new or was reset by Release.
Tween TweenModule::Make(Kind kind, Object* target, float duration)
{
    uint32_t index;
    if (!m_Free.empty()) {
        index = m_Free.back();
        m_Free.pop_back();
    } else {
        // The slot count is a multiple of the chunk size just when all chunks are full (0, 256,
        // 512 ...). A new chunk is added beside the old ones, so references to existing records
        // stay valid.
        if (m_SlotCount % kChunkSize == 0) {
            m_Chunks.push_back(std::make_unique<Record[]>(kChunkSize));
        }
        index = m_SlotCount++;
    }
    Record& record = At(index);
    record.serial = NextSerial();
    record.kind = kind;
    record.state = State::Running;
    record.ease = kind == Kind::Sequence ? Ease::Linear : m_Settings.defaultEase;
    record.overshoot = m_Settings.overshoot;
    record.duration = SafeDuration(duration);
    // Step compares this with the current frame and skips the tween while they match, which leaves
    // the rest of the frame for setting its ease, callbacks or sequence.
    record.madeInFrame = m_Engine->GetTime().frameCount;
    record.target = target;
    m_Running.push_back(index);
    return Tween(index, record.serial);
}

// Frees a slot, and a sequence's children with it. Resetting the record clears its serial, which
// cuts off old handles, and drops the callbacks along with whatever they captured.
void TweenModule::Release(uint32_t index)
{
    Record& record = At(index);
    for (uint32_t child : record.children) {
        Release(child);
    }
    // The children list keeps its storage for the slot's next sequence.
    std::vector<uint32_t> children = std::move(record.children);
    children.clear();
    record = Record{};
    record.children = std::move(children);
    m_Free.push_back(index);
}

// Walks the slots, not m_Running, because tweens inside a sequence leave that list. A free slot's
// default state is Running too, so the serial has to be tested as well.
int TweenModule::ActiveCount() const
{
    int count = 0;
    for (uint32_t i = 0; i < m_SlotCount; ++i) {
        const Record& record = At(i);
        count += record.serial != 0 && record.state == State::Running ? 1 : 0;
    }
    return count;
}

void TweenModule::KillAll()
{
    for (uint32_t i = 0; i < m_SlotCount; ++i) {
        Record& record = At(i);
        if (record.serial != 0 && record.state == State::Running) {
            record.state = State::Killed;
        }
    }
}

// Only marks the record. The callback now executing may be stored in it, so destroying the record
// here would pull that function away while it runs. One level of children is enough, since
// sequences do not nest.
void TweenModule::Kill(Record& record)
{
    record.state = State::Killed;
    for (uint32_t child : record.children) {
        At(child).state = State::Killed;
    }
}

// Places the child at the sequence's current end and lengthens the sequence by it. Appending 0.5 s
// and then 0.25 s gives offsets 0 and 0.5 and a duration of 0.75. Sequence::Append has already
// made sure that both records may be joined.
void TweenModule::Append(uint32_t sequenceIndex, uint32_t childIndex)
{
    Record& sequence = At(sequenceIndex);
    Record& child = At(childIndex);
    sequence.children.push_back(childIndex);
    child.parent = sequenceIndex;
    child.offset = sequence.duration;
    sequence.duration += child.duration;
}

// The step ----------------------------------------------------------------------------------------

void TweenModule::Step()
{
    const TimeState& time = m_Engine->GetTime();
    // By index over the tweens that existed at the start: callbacks may add tweens, which wait
    // for the next frame, and may kill any.
    const size_t count = m_Running.size();
    for (size_t i = 0; i < count; ++i) {
        Record& record = At(m_Running[i]);
        if (record.state != State::Running || record.parent != kNone || record.madeInFrame == time.frameCount) {
            continue;
        }
        // A callback that throws ends its own tween, with a log line; the others go on.
        try {
            Advance(record, time.gameDelta);
        } catch (...) {
            // A throw from a child's callback or setter arrives here too, with the sequence as
            // record, so the whole sequence ends and its other children with it.
            Log::WriteCaught("A tween callback failed, so its tween ends");
            Kill(record);
        }
    }
    // Ended tweens leave the list (and free their slots); tweens taken into a sequence leave it
    // too, as their sequence steps them. Order is kept: it decides which tween writes last.
    size_t kept = 0;
    // Compacts the list in place; kept never passes i, so no unread entry is overwritten. The
    // bound is the present size, not count, so that tweens added by callbacks during this step are
    // carried over.
    for (size_t i = 0; i < m_Running.size(); ++i) {
        const uint32_t index = m_Running[i];
        const Record& record = At(index);
        if (record.parent != kNone) {
            continue;
        }
        if (record.state != State::Running) {
            Release(index);
            continue;
        }
        m_Running[kept++] = index;
    }
    m_Running.resize(kept);
}

// A reference that was never set does not count against the tween; only one that was set and now
// yields null does. That is how free values and sequences run without a target.
bool TweenModule::TargetAlive(const Record& record) const
{
    if (record.owner.IsSet() && !record.owner.Get()) {
        return false;
    }
    return !record.target.IsSet() || record.target.Get() != nullptr;
}

// One step of a top-level tween. The start value is read before any time is added, so the first
// step already moves by a full delta. With a duration of 0.5 and deltas of 0.2, the fractions are
// 0.4, 0.8 and then 1.
void TweenModule::Advance(Record& record, double delta)
{
    if (!TargetAlive(record)) {
        Kill(record);
        return;
    }
    if (!record.started && !Begin(record)) {
        Kill(record);
        return;
    }
    record.elapsed += delta;
    const bool done = record.elapsed + kTimeSlack >= record.duration;
    // With duration 0, done is already true at elapsed 0, so the division is not reached. A
    // finished tween uses exactly 1, however far the last delta ran past the end.
    const float fraction = done ? 1.0f : static_cast<float>(record.elapsed / record.duration);
    const float eased = EvaluateEase(record.ease, fraction, record.overshoot);
    if (record.kind == Kind::Sequence) {
        // The eased time may leave the sequence's span: an eased value of 1.1 on a 2 s sequence
        // gives 2.2. ApplyChild clamps it for each child.
        ApplySequence(record, static_cast<double>(eased) * record.duration);
    } else {
        Apply(record, eased);
    }
    // A callback may have killed it.
    if (record.state != State::Running) {
        return;
    }
    if (record.onUpdate) {
        record.onUpdate();
    }
    if (done && record.state == State::Running) {
        // The state changes before the callback runs, so inside it the tween's own handle is
        // already inactive and Kill on it does nothing.
        record.state = State::Completed;
        if (record.onComplete) {
            record.onComplete();
        }
    }
}

// Reads the start value as late as possible, so a tween picks up where earlier writes left its
// target. The casts to Transform hold because the functions that make these kinds accept only a
// Transform.
bool TweenModule::Begin(Record& record)
{
    record.started = true;
    Object* target = record.target.Get();
    if (record.target.IsSet() && !target) {
        return false;
    }
    switch (record.kind) {
    case Kind::Move:
        record.from = glm::vec4(static_cast<Transform*>(target)->GetPosition(), 0.0f);
        break;
    case Kind::Rotate:
        record.from = FromQuat(static_cast<Transform*>(target)->GetRotation());
        break;
    case Kind::RotateEuler: {
        const glm::vec3 from = static_cast<Transform*>(target)->GetEulerAngles();
        const glm::vec3 to(record.to);
        // Each axis takes the shorter way round; the end is the same turn as the angles asked for.
        record.from = glm::vec4(from, 0.0f);
        // The end is rewritten relative to the start, so it may lie outside the usual range: from
        // 350 towards 10 it becomes 370, and plain interpolation then turns 20 degrees forward.
        record.to = glm::vec4(from.x + ShortestDelta(from.x, to.x), from.y + ShortestDelta(from.y, to.y),
            from.z + ShortestDelta(from.z, to.z), 0.0f);
        break;
    }
    case Kind::Scale:
        record.from = glm::vec4(static_cast<Transform*>(target)->GetLocalScale(), 0.0f);
        break;
    case Kind::Property:
        record.from.x = record.getFloat(target);
        break;
    case Kind::Value:
    // Nothing to read: a free value got its start when it was made, and a sequence writes no value
    // itself.
    case Kind::Sequence:
        break;
    }
    return true;
}

// Writes one eased value to the target. Callers check the target first, as it is used here without
// a null test. eased may fall outside 0 to 1 with back and elastic curves, which carries the value
// past its ends.
void TweenModule::Apply(Record& record, float eased)
{
    Object* target = record.target.Get();
    switch (record.kind) {
    case Kind::Value:
        if (record.setter) {
            record.setter(Lerp(record.from.x, record.to.x, eased));
        }
        break;
    case Kind::Property:
        record.setFloat(target, Lerp(record.from.x, record.to.x, eased));
        break;
    case Kind::Move:
        static_cast<Transform*>(target)->SetPosition(Lerp(glm::vec3(record.from), glm::vec3(record.to), eased));
        break;
    case Kind::Rotate: {
        const glm::quat from = ToQuat(record.from);
        const glm::quat to = ToQuat(record.to);
        // slerp takes the shorter arc and may arrive at the negated quaternion, which is the same
        // rotation; at 1 the stored end is written as it is.
        static_cast<Transform*>(target)->SetRotation(eased == 1.0f ? to : glm::slerp(from, to, eased));
        break;
    }
    case Kind::RotateEuler:
        static_cast<Transform*>(target)->SetEulerAngles(Lerp(glm::vec3(record.from), glm::vec3(record.to), eased));
        break;
    case Kind::Scale:
        static_cast<Transform*>(target)->SetLocalScale(Lerp(glm::vec3(record.from), glm::vec3(record.to), eased));
        break;
    case Kind::Sequence:
        break;
    }
}

void TweenModule::ApplySequence(Record& sequence, double sequenceTime)
{
    // The tween whose span holds the eased time writes last, so that when the time swings back
    // over a finished tween into an earlier one, the earlier one's value is what stays.
    const size_t count = sequence.children.size();
    // Offsets never decrease, so the last match is the child being played. With three 1 s tweens,
    // time 1.4 selects index 1. Time below 0 matches none and leaves the first one selected.
    size_t current = 0;
    for (size_t k = 0; k < count; ++k) {
        if (At(sequence.children[k]).offset <= sequenceTime) {
            current = k;
        }
    }
    // Index again after each call: a callback may make tweens (slots do not move, the list of
    // children does not change once the sequence runs).
    for (size_t k = 0; k < count; ++k) {
        // Going in order also serves long steps: a jump from 0.5 to 2.5 finishes the first tween,
        // then starts and finishes the second, and only then lets the third read its start value.
        if (k != current) {
            ApplyChild(sequence.children[k], sequenceTime);
        }
    }
    if (count > 0) {
        ApplyChild(sequence.children[current], sequenceTime);
    }
}

// Maps the sequence's time to one child and writes it if its fraction has changed. Only Killed
// shuts a child out; a completed one is written again when the time swings back into its span.
void TweenModule::ApplyChild(uint32_t index, double sequenceTime)
{
    Record& child = At(index);
    if (child.state == State::Killed) {
        return;
    }
    if (!child.started) {
        // Not reached yet: it takes its start value when the sequence's time first gets to it.
        if (sequenceTime < child.offset) {
            return;
        }
        if (!Begin(child)) {
            // A child whose target is gone drops out alone. The sequence keeps its length, so the
            // time meant for that child passes with nothing written.
            child.state = State::Killed;
            return;
        }
    }
    if (!TargetAlive(child)) {
        child.state = State::Killed;
        return;
    }
    const double local = sequenceTime - child.offset;
    float fraction;
    if (child.duration > 0.0f) {
        fraction = static_cast<float>(std::clamp(local / child.duration, 0.0, 1.0));
    } else {
        // A zero-length child has no span to divide by, so it jumps from start to end as the time
        // reaches its offset.
        fraction = local >= 0.0 ? 1.0f : 0.0f;
    }
    // Keeps a child outside its span from writing, and from calling onUpdate, at every step.
    // lastFraction begins at -1, which no clamped fraction equals, so the first write always
    // happens, even at 0.
    if (fraction == child.lastFraction) {
        return;
    }
    child.lastFraction = fraction;
    Apply(child, EvaluateEase(child.ease, fraction, child.overshoot));
    if (child.state == State::Killed) {
        return;
    }
    if (child.onUpdate) {
        child.onUpdate();
    }
    // The state test makes completion a one-time event: a child driven back and then to its end
    // again is already Completed, so its callback is not repeated.
    if (fraction >= 1.0f && child.state == State::Running) {
        child.state = State::Completed;
        if (child.onComplete) {
            child.onComplete();
        }
    }
}

// Handles -------------------------------------------------------------------------------------------

TweenModule::Record* TweenModule::FindRunning(uint32_t index, uint32_t serial)
{
    // Goes through Find on each call, so a handle acts on the engine that is current now; the
    // serial rejects it if its tween belonged to another one.
    TweenModule* module = Find();
    Record* record = module ? module->Lookup(index, serial) : nullptr;
    return record && record->state == State::Running ? record : nullptr;
}

bool Tween::IsActive() const
{
    return TweenModule::FindRunning(m_Index, m_Serial) != nullptr;
}

float Tween::Duration() const
{
    const TweenModule::Record* record = TweenModule::FindRunning(m_Index, m_Serial);
    return record ? record->duration : 0.0f;
}

Tween& Tween::SetEase(Ease ease)
{
    if (TweenModule::Record* record = TweenModule::FindRunning(m_Index, m_Serial)) {
        record->ease = ease;
    }
    return *this;
}

Tween& Tween::SetEase(Ease ease, float overshoot)
{
    if (TweenModule::Record* record = TweenModule::FindRunning(m_Index, m_Serial)) {
        record->ease = ease;
        record->overshoot = overshoot;
    }
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback)
{
    if (TweenModule::Record* record = TweenModule::FindRunning(m_Index, m_Serial)) {
        record->onUpdate = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback)
{
    if (TweenModule::Record* record = TweenModule::FindRunning(m_Index, m_Serial)) {
        record->onComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::SetOwner(const Object* owner)
{
    if (TweenModule::Record* record = TweenModule::FindRunning(m_Index, m_Serial)) {
        // The owner is only tested for being alive, never written through, so dropping const
        // changes nothing for the caller.
        record->owner = const_cast<Object*>(owner);
    }
    return *this;
}

void Tween::Kill()
{
    if (TweenModule::Record* record = TweenModule::FindRunning(m_Index, m_Serial)) {
        // Find cannot be null here, because the record just found came from that module.
        TweenModule::Find()->Kill(*record);
    }
}

Sequence& Sequence::Append(Tween tween)
{
    TweenModule::Record* sequence = TweenModule::FindRunning(m_Index, m_Serial);
    if (!sequence) {
        return *this;
    }
    TweenModule* module = TweenModule::Find();
    // Once started, the sequence's duration is in use for its eased time and its list of children
    // is being walked by index, so both must stay fixed.
    if (sequence->started) {
        Log::Write("Sequence.Append: the sequence has started; append its tweens in the frame it is made");
        return *this;
    }
    TweenModule::Record* child = TweenModule::FindRunning(tween.m_Index, tween.m_Serial);
    if (!child) {
        Log::Write("Sequence.Append: the tween has ended or was never made");
        return *this;
    }
    // This also catches a sequence appended to itself. Keeping to one level is what lets Kill mark
    // just the direct children.
    if (child->kind == TweenModule::Kind::Sequence) {
        Log::Write("Sequence.Append: a sequence holds plain tweens, not sequences");
        return *this;
    }
    if (child->parent != TweenModule::kNone) {
        Log::Write("Sequence.Append: the tween belongs to a sequence already");
        return *this;
    }
    // A tween that has started already holds a start value and elapsed time of its own, while a
    // child must take its start when the sequence reaches it.
    if (child->started) {
        Log::Write("Sequence.Append: the tween has run on its own; append it in the frame it is made");
        return *this;
    }
    module->Append(m_Index, tween.m_Index);
    return *this;
}

// Making tweens -------------------------------------------------------------------------------------

Tween Tweens::Move(Transform* target, const glm::vec3& to, float duration)
{
    TweenModule* module = TweenModule::Get();
    if (!target || !module) {
        return {};
    }
    Tween tween = module->Make(TweenModule::Kind::Move, target, duration);
    module->At(tween.m_Index).to = glm::vec4(to, 0.0f);
    return tween;
}

Tween Tweens::Rotate(Transform* target, const glm::quat& to, float duration)
{
    TweenModule* module = TweenModule::Get();
    if (!target || !module) {
        return {};
    }
    Tween tween = module->Make(TweenModule::Kind::Rotate, target, duration);
    // Interpolation expects unit quaternions, so the end is normalized once here instead of at
    // every step.
    module->At(tween.m_Index).to = FromQuat(glm::normalize(to));
    return tween;
}

Tween Tweens::RotateEuler(Transform* target, const glm::vec3& toDegrees, float duration)
{
    TweenModule* module = TweenModule::Get();
    if (!target || !module) {
        return {};
    }
    Tween tween = module->Make(TweenModule::Kind::RotateEuler, target, duration);
    module->At(tween.m_Index).to = glm::vec4(toDegrees, 0.0f);
    return tween;
}

Tween Tweens::Scale(Transform* target, const glm::vec3& to, float duration)
{
    TweenModule* module = TweenModule::Get();
    if (!target || !module) {
        return {};
    }
    Tween tween = module->Make(TweenModule::Kind::Scale, target, duration);
    module->At(tween.m_Index).to = glm::vec4(to, 0.0f);
    return tween;
}

// There is no target to end with it, so the tween runs until it completes or is killed, unless
// SetOwner ties it to an object.
Tween Tweens::Value(float from, float to, float duration, std::function<void(float)> setter)
{
    TweenModule* module = TweenModule::Get();
    if (!module) {
        return {};
    }
    Tween tween = module->Make(TweenModule::Kind::Value, nullptr, duration);
    TweenModule::Record& record = module->At(tween.m_Index);
    record.from.x = from;
    record.to.x = to;
    record.setter = std::move(setter);
    return tween;
}

// The accessors take a plain Object pointer and cast it back to the component's type, so get and
// set must have been made for target's real type, as Property does.
Tween Tweens::MakeProperty(Object* target, FloatGetter get, FloatSetter set, float to, float duration)
{
    TweenModule* module = TweenModule::Get();
    if (!target || !module) {
        return {};
    }
    Tween tween = module->Make(TweenModule::Kind::Property, target, duration);
    TweenModule::Record& record = module->At(tween.m_Index);
    record.getFloat = get;
    record.setFloat = set;
    record.to.x = to;
    return tween;
}

Sequence Tweens::MakeSequence()
{
    TweenModule* module = TweenModule::Get();
    if (!module) {
        return {};
    }
    // The length starts at 0 and grows with each Append. A sequence left empty is complete in its
    // first step.
    const Tween tween = module->Make(TweenModule::Kind::Sequence, nullptr, 0.0f);
    return Sequence(tween.m_Index, tween.m_Serial);
}

int Tweens::ActiveCount()
{
    const TweenModule* module = TweenModule::Find();
    return module ? module->ActiveCount() : 0;
}

void Tweens::KillAll()
{
    if (TweenModule* module = TweenModule::Find()) {
        module->KillAll();
    }
}

TweenSettings& Tweens::Settings()
{
    // Makes the module if there is none yet, so defaults can be set before the first tween exists.
    return Engine::Get().GetModule<TweenModule>().Settings();
}

} // namespace engine

#pragma once

#include "engine/device/JavaBridge.h"

#include <jni.h>

#include <mutex>
#include <vector>

namespace engine {

// The Java bridge over the Java native interface: the code that runs on a phone. Every reference it
// hands out is a global reference, valid on any thread until released; methods are found by
// reflection among the object's public methods, so callers name them without signatures. Any Java
// exception becomes a JavaError carrying the exception's text, and is cleared on the Java side.
//
// Runnables are instances of the engine's class com.tesk.engine.NativeRunnable, whose native run()
// this bridge registers when it is made.
class JniJavaBridge : public JavaBridge {
public:
    static constexpr const char* kRunnableClass = "com/tesk/engine/NativeRunnable";

    // The process's Java VM; the calling thread must be attached to it. Throws JavaError when the
    // runnable class is missing.
    explicit JniJavaBridge(JavaVM* vm);
    ~JniJavaBridge() override;

    Handle FindClass(std::string_view name) override;
    int GetStaticInt(Handle type, std::string_view field) override;
    Handle GetStaticObject(Handle type, std::string_view field) override;
    void CallVoid(Handle object, std::string_view method, std::span<const Handle> args) override;
    int CallInt(Handle object, std::string_view method, std::span<const Handle> args) override;
    Handle CallObject(Handle object, std::string_view method, std::span<const Handle> args) override;
    int GetInt(Handle object, std::string_view field) override;
    void SetInt(Handle object, std::string_view field, int value) override;
    Handle MakeRunnable(std::function<void()> callback) override;
    void Release(Handle reference) noexcept override;
    int LiveReferences() const override;

    // Callbacks made into runnables that have not run yet.
    static int PendingCallbacks();

private:
    enum class Returns { Void, Int, Object };

    JNIEnv* Env() const;
    Handle Keep(JNIEnv* env, jobject local);
    jobject Resolve(Handle handle) const;
    jobject Require(Handle handle, std::string_view what) const;
    jmethodID FindMethod(JNIEnv* env, jobject object, std::string_view method, std::span<const Handle> args, Returns returns);
    std::vector<jvalue> Arguments(std::span<const Handle> args) const;

    JavaVM* m_Vm;
    jclass m_RunnableClass = nullptr; // global
    jmethodID m_RunnableInit = nullptr;

    mutable std::mutex m_Mutex;
    std::vector<jobject> m_Slots; // global references; null in a free slot
    std::vector<Handle> m_Free;
    int m_Live = 0;
};

} // namespace engine

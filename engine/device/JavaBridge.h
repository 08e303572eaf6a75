#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

// An error of the Java side (a class, field or method not found, a Java exception), or a call that
// needed an object and was given none. Bridge calls raise it; nothing in the bridge swallows one.
class JavaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bridge to the phone's Java layer: class references by fully qualified name (nested classes
// with '$': "android.os.Build$VERSION"), static int and object fields, instance calls returning
// nothing, an int or an object, int fields of objects, Java runnables around callbacks.
//
// Every class or object that a call yields is a reference that the caller owns and must hand to
// Release (JavaRef does it on scope exit); handle 0 is the null reference and needs no release.
// Calls may come from any thread: a runnable's callback runs on whichever thread Java runs it.
class JavaBridge {
public:
    using Handle = uint32_t;
    static constexpr Handle kNull = 0;

    virtual ~JavaBridge() = default;

    // A class reference. A class that does not exist is an error or the null reference, as the
    // implementation reports it.
    virtual Handle FindClass(std::string_view name) = 0;
    virtual int GetStaticInt(Handle type, std::string_view field) = 0;
    // A static field holding an object; null when the field holds none.
    virtual Handle GetStaticObject(Handle type, std::string_view field) = 0;
    // Instance calls with object arguments. The method is the first public one of that name that
    // takes the arguments given.
    virtual void CallVoid(Handle object, std::string_view method, std::span<const Handle> args) = 0;
    virtual int CallInt(Handle object, std::string_view method, std::span<const Handle> args) = 0;
    virtual Handle CallObject(Handle object, std::string_view method, std::span<const Handle> args) = 0;
    virtual int GetInt(Handle object, std::string_view field) = 0;
    virtual void SetInt(Handle object, std::string_view field, int value) = 0;
    // A Java runnable whose run() calls the callback, on the thread that runs it.
    virtual Handle MakeRunnable(std::function<void()> callback) = 0;
    // Ends a reference; null and already released handles are ignored.
    virtual void Release(Handle reference) noexcept = 0;

    // References handed out and not yet released: zero after every balanced operation.
    virtual int LiveReferences() const = 0;

    // The bridge that the device utilities use: the plain simulation unless one was set.
    static std::shared_ptr<JavaBridge> Current();
    static void SetCurrent(std::shared_ptr<JavaBridge> bridge);
};

// Owns one reference and releases it when it goes, so references obtained in a call are released
// in the reverse order of acquisition on success and on error alike.
class JavaRef {
public:
    JavaRef(JavaBridge& bridge, JavaBridge::Handle handle)
        : m_Bridge(&bridge)
        , m_Handle(handle)
    {
    }
    JavaRef(JavaRef&& other) noexcept
        : m_Bridge(other.m_Bridge)
        , m_Handle(std::exchange(other.m_Handle, JavaBridge::kNull))
    {
    }
    JavaRef& operator=(JavaRef&&) = delete;
    JavaRef(const JavaRef&) = delete;
    JavaRef& operator=(const JavaRef&) = delete;
    ~JavaRef() { m_Bridge->Release(m_Handle); }

    JavaBridge::Handle Get() const { return m_Handle; }
    bool IsNull() const { return m_Handle == JavaBridge::kNull; }

private:
    JavaBridge* m_Bridge;
    JavaBridge::Handle m_Handle;
};

} // namespace engine

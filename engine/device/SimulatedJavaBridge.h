#pragma once

#include "engine/device/JavaBridge.h"

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

// The Java layer of a phone, played in plain C++ for the desktop build and for tests: the API level
// class, the engine's player class with its current activity, an activity whose runOnUiThread runs
// the runnable on a thread of its own, its window and layout parameters, and the advertising SDK's
// banner sizes. Faults can be switched on to see what callers do with them.
class SimulatedJavaBridge : public JavaBridge {
public:
    // The engine's own Java class that holds the current activity.
    static constexpr const char* kPlayerClass = "com.tesk.engine.TeskPlayer";

    enum class AdSdk {
        Present,
        NoClassObject, // the class look-up yields the null reference
        ClassError,    // the class look-up is an error
    };

    struct Settings {
        int sdkInt = 28;
        bool hasActivity = true;
        bool hasWindow = true;
        bool hasAttributes = true;
        AdSdk adSdk = AdSdk::Present;
        bool hasSmartBanner = true;
        bool hasBanner = true;
        int smartBannerHeight = 168;
        int bannerHeight = 147;
        // A Java exception is thrown inside every call of the method of this name ("" for none).
        std::string failingMethod;
    };

    SimulatedJavaBridge() = default;
    explicit SimulatedJavaBridge(Settings settings)
        : m_Settings(std::move(settings))
    {
    }
    ~SimulatedJavaBridge() override;

    // Read at every call: a change takes effect at the next one.
    void Configure(const Settings& settings);
    Settings CurrentSettings() const;

    // The window as the UI thread left it.
    int CutoutMode() const;
    int SetAttributesCount() const;
    // Waits for the UI thread's latest runnable; returns the Java exception it ended with, if any.
    std::string WaitForUiThread();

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

private:
    enum class Kind { Class, Activity, Window, LayoutParams, AdSize, Runnable };
    struct Entry {
        Kind kind;
        std::string name; // class name, or the banner size's field
        std::shared_ptr<std::function<void()>> callback;
    };

    Handle Add(Entry entry);
    Entry Lookup(Handle object, std::string_view what) const;
    void Enter(std::string_view method) const;

    mutable std::mutex m_Mutex;
    Settings m_Settings;
    std::map<Handle, Entry> m_Live;
    Handle m_Next = 1;
    int m_CutoutMode = 0;
    int m_SetAttributes = 0;

    std::mutex m_UiMutex;
    std::thread m_UiThread;
    std::string m_UiError;
};

} // namespace engine

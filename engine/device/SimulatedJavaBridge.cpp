/*
 * Answers Java-style look-ups from a table of live handles, each with a kind and a name, and from
 * settings that decide which ones yield null or throw. Callers start at FindClass, read an
 * activity or banner size from a static field, then go from activity to window to layout
 * parameters through CallObject. The table, settings and window state are guarded by m_Mutex; the
 * thread that plays the UI thread is started and joined under m_UiMutex.
 */
#include "engine/device/SimulatedJavaBridge.h"

namespace engine {

namespace {

constexpr std::string_view kVersionClass = "android.os.Build$VERSION";
constexpr std::string_view kAdSizeClass = "com.google.android.gms.ads.AdSize";

// Returns the error instead of throwing it, so each caller's own throw visibly ends its path. A
// missing field FOO of the version class reads "java.lang.NoSuchFieldError:
// android.os.Build$VERSION.FOO".
JavaError Exception(std::string_view type, std::string_view detail)
{
    return JavaError(std::string(type) + ": " + std::string(detail));
}

} // namespace

SimulatedJavaBridge::~SimulatedJavaBridge()
{
    // The last owner may be the UI thread's own callback: that thread cannot wait for itself.
    std::lock_guard lock(m_UiMutex);
    // Destroying a std::thread that is still joinable terminates the process, so it has to be
    // joined or detached here.
    if (m_UiThread.joinable()) {
        if (m_UiThread.get_id() == std::this_thread::get_id()) {
            m_UiThread.detach();
        } else {
            m_UiThread.join();
        }
    }
}

void SimulatedJavaBridge::Configure(const Settings& settings)
{
    std::lock_guard lock(m_Mutex);
    m_Settings = settings;
}

SimulatedJavaBridge::Settings SimulatedJavaBridge::CurrentSettings() const
{
    std::lock_guard lock(m_Mutex);
    return m_Settings;
}

int SimulatedJavaBridge::CutoutMode() const
{
    std::lock_guard lock(m_Mutex);
    return m_CutoutMode;
}

int SimulatedJavaBridge::SetAttributesCount() const
{
    std::lock_guard lock(m_Mutex);
    return m_SetAttributes;
}

std::string SimulatedJavaBridge::WaitForUiThread()
{
    std::lock_guard lock(m_UiMutex);
    if (m_UiThread.joinable()) {
        m_UiThread.join();
    }
    // The join above comes first because the thread writes m_UiError without a lock. The exchange
    // empties it, so an error is reported once.
    return std::exchange(m_UiError, std::string());
}

// The caller holds m_Mutex. Handles count up from 1 and are not reused after a release, so a stale
// handle fails in Lookup instead of reaching a newer object. Fetching the same window twice gives
// two handles, each needing its own Release.
SimulatedJavaBridge::Handle SimulatedJavaBridge::Add(Entry entry)
{
    const Handle handle = m_Next++;
    m_Live.emplace(handle, std::move(entry));
    return handle;
}

// The caller holds m_Mutex. The entry is returned by copy, so it stays usable after the lock is
// dropped or the table changes; CallVoid relies on this for the callback.
SimulatedJavaBridge::Entry SimulatedJavaBridge::Lookup(Handle object, std::string_view what) const
{
    if (object == kNull) {
        throw Exception("java.lang.NullPointerException", std::string(what) + " on a null reference");
    }
    const auto found = m_Live.find(object);
    if (found == m_Live.end()) {
        throw JavaError(std::string(what) + ": the reference was released");
    }
    return found->second;
}

// Callers run this after checking the target and arguments but before any effect: with
// failingMethod "setAttributes", a valid call throws and the count stays as it was. Class look-ups
// and field accesses do not pass through here.
void SimulatedJavaBridge::Enter(std::string_view method) const
{
    if (!m_Settings.failingMethod.empty() && m_Settings.failingMethod == method) {
        throw Exception("java.lang.IllegalStateException", std::string(method) + " failed");
    }
}

SimulatedJavaBridge::Handle SimulatedJavaBridge::FindClass(std::string_view name)
{
    std::lock_guard lock(m_Mutex);
    if (name == kAdSizeClass) {
        // The two faults differ for the caller: one returns null and adds no live reference, the
        // other throws.
        if (m_Settings.adSdk == AdSdk::NoClassObject) {
            return kNull;
        }
        if (m_Settings.adSdk == AdSdk::ClassError) {
            throw Exception("java.lang.ClassNotFoundException", name);
        }
    } else if (name != kVersionClass && name != kPlayerClass) {
        throw Exception("java.lang.ClassNotFoundException", name);
    }
    return Add({Kind::Class, std::string(name), nullptr});
}

int SimulatedJavaBridge::GetStaticInt(Handle type, std::string_view field)
{
    std::lock_guard lock(m_Mutex);
    const Entry entry = Lookup(type, field);
    if (entry.kind == Kind::Class && entry.name == kVersionClass && field == "SDK_INT") {
        return m_Settings.sdkInt;
    }
    throw Exception("java.lang.NoSuchFieldError", entry.name + "." + std::string(field));
}

SimulatedJavaBridge::Handle SimulatedJavaBridge::GetStaticObject(Handle type, std::string_view field)
{
    std::lock_guard lock(m_Mutex);
    const Entry entry = Lookup(type, field);
    if (entry.kind == Kind::Class && entry.name == kPlayerClass && field == "currentActivity") {
        // A null result adds no entry, so there is nothing to release and LiveReferences does not
        // change.
        return m_Settings.hasActivity ? Add({Kind::Activity, "android.app.Activity", nullptr}) : kNull;
    }
    if (entry.kind == Kind::Class && entry.name == kAdSizeClass && (field == "SMART_BANNER" || field == "BANNER")) {
        const bool present = field == "SMART_BANNER" ? m_Settings.hasSmartBanner : m_Settings.hasBanner;
        // The field name is kept as the entry's name, which is how CallInt later tells the two
        // banner sizes apart.
        return present ? Add({Kind::AdSize, std::string(field), nullptr}) : kNull;
    }
    throw Exception("java.lang.NoSuchFieldError", entry.name + "." + std::string(field));
}

void SimulatedJavaBridge::CallVoid(Handle object, std::string_view method, std::span<const Handle> args)
{
    std::unique_lock lock(m_Mutex);
    const Entry entry = Lookup(object, method);
    if (entry.kind == Kind::Activity && method == "runOnUiThread" && args.size() == 1) {
        const Entry runnable = Lookup(args[0], method);
        if (runnable.kind != Kind::Runnable) {
            throw Exception("java.lang.NoSuchMethodError", "runOnUiThread takes a Runnable");
        }
        Enter(method);
        // A callback may call this bridge and take m_Mutex. Joining the previous runnable below
        // while still holding it would leave both threads waiting for each other.
        lock.unlock();
        // The UI thread runs one runnable after the other, like a looper.
        std::lock_guard uiLock(m_UiMutex);
        // Besides keeping the order, the join is required because assigning over a joinable
        // std::thread terminates the process. An error the earlier runnable left stays in
        // m_UiError until it is fetched or a later one replaces it.
        if (m_UiThread.joinable()) {
            m_UiThread.join();
        }
        // The lambda shares ownership of the callback, so the caller may release the runnable's
        // handle as soon as this call returns.
        m_UiThread = std::thread([this, callback = runnable.callback] {
            // An exception leaving a thread's function would end the process, so its text is
            // stored for WaitForUiThread.
            try {
                (*callback)();
            } catch (const std::exception& error) {
                m_UiError = error.what();
            }
        });
        return;
    }
    if (entry.kind == Kind::Window && method == "setAttributes" && args.size() == 1) {
        if (Lookup(args[0], method).kind != Kind::LayoutParams) {
            throw Exception("java.lang.NoSuchMethodError", "setAttributes takes layout parameters");
        }
        Enter(method);
        // Only the call is counted: SetInt has already written the mode into the shared window
        // state.
        ++m_SetAttributes;
        return;
    }
    // A known method also ends here when the object is of another kind or the argument count
    // differs.
    throw Exception("java.lang.NoSuchMethodError", entry.name + "." + std::string(method));
}

int SimulatedJavaBridge::CallInt(Handle object, std::string_view method, std::span<const Handle> args)
{
    std::lock_guard lock(m_Mutex);
    const Entry entry = Lookup(object, method);
    if (entry.kind == Kind::AdSize && method == "getHeightInPixels" && args.size() == 1) {
        if (Lookup(args[0], method).kind != Kind::Activity) {
            throw Exception("java.lang.NoSuchMethodError", "getHeightInPixels takes a context");
        }
        Enter(method);
        return entry.name == "SMART_BANNER" ? m_Settings.smartBannerHeight : m_Settings.bannerHeight;
    }
    throw Exception("java.lang.NoSuchMethodError", entry.name + "." + std::string(method));
}

SimulatedJavaBridge::Handle SimulatedJavaBridge::CallObject(Handle object, std::string_view method, std::span<const Handle> args)
{
    std::lock_guard lock(m_Mutex);
    const Entry entry = Lookup(object, method);
    if (entry.kind == Kind::Activity && method == "getWindow" && args.empty()) {
        Enter(method);
        return m_Settings.hasWindow ? Add({Kind::Window, "android.view.Window", nullptr}) : kNull;
    }
    if (entry.kind == Kind::Window && method == "getAttributes" && args.empty()) {
        Enter(method);
        return m_Settings.hasAttributes ? Add({Kind::LayoutParams, "android.view.WindowManager$LayoutParams", nullptr}) : kNull;
    }
    throw Exception("java.lang.NoSuchMethodError", entry.name + "." + std::string(method));
}

int SimulatedJavaBridge::GetInt(Handle object, std::string_view field)
{
    std::lock_guard lock(m_Mutex);
    const Entry entry = Lookup(object, field);
    if (entry.kind == Kind::LayoutParams && field == "layoutInDisplayCutoutMode") {
        // One value serves every layout parameters handle, so a mode set through one is read back
        // through another.
        return m_CutoutMode;
    }
    throw Exception("java.lang.NoSuchFieldError", entry.name + "." + std::string(field));
}

void SimulatedJavaBridge::SetInt(Handle object, std::string_view field, int value)
{
    std::lock_guard lock(m_Mutex);
    const Entry entry = Lookup(object, field);
    if (entry.kind == Kind::LayoutParams && field == "layoutInDisplayCutoutMode") {
        // The window's own parameters: the change shows in later reads.
        m_CutoutMode = value;
        return;
    }
    throw Exception("java.lang.NoSuchFieldError", entry.name + "." + std::string(field));
}

SimulatedJavaBridge::Handle SimulatedJavaBridge::MakeRunnable(std::function<void()> callback)
{
    std::lock_guard lock(m_Mutex);
    return Add({Kind::Runnable, "java.lang.Runnable", std::make_shared<std::function<void()>>(std::move(callback))});
}

void SimulatedJavaBridge::Release(Handle reference) noexcept
{
    std::lock_guard lock(m_Mutex);
    // Erasing an unknown handle does nothing, so a second release of the same one has no effect.
    m_Live.erase(reference);
}

int SimulatedJavaBridge::LiveReferences() const
{
    std::lock_guard lock(m_Mutex);
    return static_cast<int>(m_Live.size());
}

} // namespace engine

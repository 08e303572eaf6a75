/*
 * Carries the bridge's calls to a Java VM through JNI. A typical call fetches the thread's JNIEnv,
 * resolves its target handle, opens a local frame, and turns a pending Java exception into a
 * JavaError; objects it returns go through Keep into the slot table. Methods are found by
 * reflection from the arguments, so callers pass no signatures. Runnables take a second path:
 * MakeRunnable stores the callback under an id, the Java object carries that id, and RunNative
 * takes the callback out and runs it. The slot table and the callback map each have their own
 * mutex.
 */
#include "engine/device/JniJavaBridge.h"

#include <map>
#include <string>

namespace engine {

namespace {

// Every bridge call runs inside a local frame that is popped on every path, so no local reference
// outlives the call (a native thread's locals would otherwise live until it detaches).
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, jint capacity = 32)
        : m_Env(env)
    {
        if (env->PushLocalFrame(capacity) != 0) {
            // A failed push leaves a Java error pending; it is cleared because the C++ exception
            // now reports it.
            env->ExceptionClear();
            throw JavaError("java.lang.OutOfMemoryError: no room for local references");
        }
    }
    // Popping with null carries no reference out of the frame, so a result must be made global by
    // Keep before the frame ends.
    ~LocalFrame() { m_Env->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* m_Env;
};

// Copies a Java string so that the text outlives its reference. A null string reads "null", as
// Java prints it, and one whose characters cannot be fetched reads "?".
std::string Text(JNIEnv* env, jstring text)
{
    if (!text) {
        return "null";
    }
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return "?";
    }
    std::string result(chars);
    env->ReleaseStringUTFChars(text, chars);
    return result;
}

// The pending exception as its own text ("java.lang.NoSuchFieldError: SDK_INT"), cleared.
std::string TakeException(JNIEnv* env)
{
    const jthrowable thrown = env->ExceptionOccurred();
    // JNI forbids most calls while an exception is pending, so it is cleared before toString is
    // looked up. The thrown object stays reachable through its local reference, taken before the
    // frame below opens.
    env->ExceptionClear();
    LocalFrame frame(env, 8);
    const jclass throwable = env->FindClass("java/lang/Throwable");
    if (!throwable) {
        env->ExceptionClear();
        return "a Java exception";
    }
    const jmethodID toString = env->GetMethodID(throwable, "toString", "()Ljava/lang/String;");
    if (!toString) {
        env->ExceptionClear();
        return "a Java exception";
    }
    const auto text = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return "a Java exception";
    }
    return Text(env, text);
}

// Must follow each JNI call that can throw, before the next one is made and before a result is
// used. The message joins the context and Java's text, as in "method show:
// java.lang.IllegalStateException".
void Check(JNIEnv* env, std::string_view what)
{
    if (env->ExceptionCheck()) {
        const std::string text = TakeException(env);
        throw JavaError(std::string(what) + ": " + text);
    }
}

// JNI wants slashes between packages but keeps '$' for nested classes: "android.os.Build$VERSION"
// becomes "android/os/Build$VERSION".
std::string SlashName(std::string_view dotted)
{
    std::string name(dotted);
    for (char& c : name) {
        if (c == '.') {
            c = '/';
        }
    }
    return name;
}

// A method returning a string, called and checked before its text is read.
std::string CallString(JNIEnv* env, jobject target, jmethodID method, std::string_view what)
{
    const auto text = static_cast<jstring>(env->CallObjectMethod(target, method));
    Check(env, what);
    return Text(env, text);
}

// Looks up an instance method by its JNI signature. The class reference is left to the caller's
// local frame, so each call uses up one of that frame's places.
jmethodID Method(JNIEnv* env, const char* type, const char* name, const char* signature)
{
    const jclass cls = env->FindClass(type);
    Check(env, type);
    const jmethodID id = env->GetMethodID(cls, name, signature);
    Check(env, name);
    return id;
}

// Callbacks of runnables, by the id that the Java object carries. Process-wide, because a runnable
// may run after the bridge that made it has gone.
struct Callbacks {
    // Guards both the map and the counter, as runnables may be made and run on different threads.
    std::mutex mutex;
    std::map<jlong, std::function<void()>> pending;
    jlong next = 1;
};

Callbacks& SharedCallbacks()
{
    static Callbacks callbacks;
    return callbacks;
}

// Moves the callback out of the map, so it runs at most once; an unknown or already taken id
// yields an empty function. The lock ends on return, which lets the callback itself make new
// runnables.
std::function<void()> TakeCallback(jlong id)
{
    Callbacks& callbacks = SharedCallbacks();
    std::lock_guard lock(callbacks.mutex);
    const auto found = callbacks.pending.find(id);
    if (found == callbacks.pending.end()) {
        return nullptr;
    }
    std::function<void()> callback = std::move(found->second);
    callbacks.pending.erase(found);
    return callback;
}

// NativeRunnable.run(): the callback runs on the Java thread that runs the runnable. A C++ error
// becomes a Java exception there, since nothing may unwind through the Java frames.
void JNICALL RunNative(JNIEnv* env, jobject self)
{
    const jclass cls = env->GetObjectClass(self);
    // The Java class must hold the id in a long field of this name; "J" is JNI's code for long.
    const jfieldID field = env->GetFieldID(cls, "callback", "J");
    env->DeleteLocalRef(cls);
    if (!field) {
        return; // the NoSuchFieldError is pending for the Java caller
    }
    const std::function<void()> callback = TakeCallback(env->GetLongField(self, field));
    // A runnable that is run a second time finds its callback gone and does nothing.
    if (!callback) {
        return;
    }
    std::string failure;
    try {
        callback();
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "a native callback failed";
    }
    // A Java exception that is already pending is kept, since throwing another on top of it is not
    // allowed.
    if (!failure.empty() && !env->ExceptionCheck()) {
        if (const jclass runtime = env->FindClass("java/lang/RuntimeException")) {
            env->ThrowNew(runtime, failure.c_str());
            env->DeleteLocalRef(runtime);
        }
    }
}

// Detaches, at its exit, a thread that the bridge attached.
struct ThreadAttachment {
    // Stays null until an attach succeeds, so a thread that was attached by someone else is not
    // detached here.
    JavaVM* vm = nullptr;
    ~ThreadAttachment()
    {
        if (vm) {
            vm->DetachCurrentThread();
        }
    }
};

} // namespace

// Needs a thread from which FindClass can see the app's classes, as a natively attached thread
// searches with the system class loader. Any failure throws, so a finished bridge has its runnable
// class and constructor.
JniJavaBridge::JniJavaBridge(JavaVM* vm)
    : m_Vm(vm)
{
    JNIEnv* env = Env();
    LocalFrame frame(env);
    const jclass local = env->FindClass(kRunnableClass);
    Check(env, kRunnableClass);
    const jmethodID init = env->GetMethodID(local, "<init>", "(J)V");
    Check(env, "NativeRunnable(long)");
    const JNINativeMethod run{const_cast<char*>("run"), const_cast<char*>("()V"), reinterpret_cast<void*>(&RunNative)};
    // Binds run() to RunNative before any runnable can be made; otherwise Java would find no
    // implementation for the native method.
    env->RegisterNatives(local, &run, 1);
    Check(env, "NativeRunnable.run");
    // The local reference dies with the frame. The global one lets any thread make runnables later
    // and keeps the class loaded, on which the constructor's id depends.
    m_RunnableClass = static_cast<jclass>(env->NewGlobalRef(local));
    m_RunnableInit = init;
}

JniJavaBridge::~JniJavaBridge()
{
    JNIEnv* env = nullptr;
    // Asks the VM directly and not through Env, which could attach the thread or throw, and a
    // destructor must not throw.
    if (m_Vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        return; // a thread outside the VM cannot free Java references; the VM frees them at exit
    }
    // Handles still held by callers end here; released slots are null and are skipped. Pending
    // callbacks stay, as their runnables may run later.
    for (jobject global : m_Slots) {
        if (global) {
            env->DeleteGlobalRef(global);
        }
    }
    if (m_RunnableClass) {
        env->DeleteGlobalRef(m_RunnableClass);
    }
}

// A JNIEnv belongs to one thread, so it is fetched for each call and must not be stored. A
// detached thread is attached on first use, and later calls on it take the quick path above.
JNIEnv* JniJavaBridge::Env() const
{
    JNIEnv* env = nullptr;
    const jint state = m_Vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK) {
        return env;
    }
    if (state == JNI_EDETACHED) {
        // One per thread and destroyed at the thread's exit, which is when the detach happens.
        thread_local ThreadAttachment attachment;
        if (m_Vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
            attachment.vm = m_Vm;
            return env;
        }
    }
    throw JavaError("the Java VM cannot be reached from this thread");
}

// Makes a local reference global and files it in a slot; the handle is the slot's index plus one,
// so 0 stays free for null. The first two objects get 1 and 2; after Release(1) the next object
// gets 1 again. A handle must therefore be dropped once it is released.
JniJavaBridge::Handle JniJavaBridge::Keep(JNIEnv* env, jobject local)
{
    if (!local) {
        return kNull;
    }
    const jobject global = env->NewGlobalRef(local);
    if (!global) {
        Check(env, "NewGlobalRef");
        // Covers a refusal that left no Java exception pending, for which Check does nothing.
        throw JavaError("java.lang.OutOfMemoryError: no room for a global reference");
    }
    std::lock_guard lock(m_Mutex);
    ++m_Live;
    if (!m_Free.empty()) {
        const Handle handle = m_Free.back();
        m_Free.pop_back();
        m_Slots[handle - 1] = global;
        return handle;
    }
    m_Slots.push_back(global);
    return static_cast<Handle>(m_Slots.size());
}

// Gives null for handle 0, a number beyond the table or a released slot. The reference is used
// after the lock ends, so the caller must hold the handle until its call is over.
jobject JniJavaBridge::Resolve(Handle handle) const
{
    std::lock_guard lock(m_Mutex);
    if (handle == kNull || handle > m_Slots.size()) {
        return nullptr;
    }
    return m_Slots[handle - 1];
}

// For the target of a call, which must exist. Arguments go through Resolve instead, where null is
// a legal value.
jobject JniJavaBridge::Require(Handle handle, std::string_view what) const
{
    const jobject object = Resolve(handle);
    if (!object) {
        throw JavaError("java.lang.NullPointerException: " + std::string(what) + " on a null reference");
    }
    return object;
}

std::vector<jvalue> JniJavaBridge::Arguments(std::span<const Handle> args) const
{
    std::vector<jvalue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // Only the object member of jvalue is filled, as the bridge passes nothing but references.
        values[i].l = Resolve(args[i]);
    }
    return values;
}

// Takes the first public instance method whose name, argument count, parameter types and return
// kind all fit. Java leaves the order of getMethods open, so between two fitting overloads either
// may be picked. The eight lookups, the class and the method array take 10 of the 32 places in the
// caller's frame. Nothing is cached, so each call searches anew.
jmethodID JniJavaBridge::FindMethod(JNIEnv* env, jobject object, std::string_view method, std::span<const Handle> args, Returns returns)
{
    const std::string what = "method " + std::string(method);
    const jmethodID getMethods = Method(env, "java/lang/Class", "getMethods", "()[Ljava/lang/reflect/Method;");
    const jmethodID isInstance = Method(env, "java/lang/Class", "isInstance", "(Ljava/lang/Object;)Z");
    const jmethodID isPrimitive = Method(env, "java/lang/Class", "isPrimitive", "()Z");
    const jmethodID className = Method(env, "java/lang/Class", "getName", "()Ljava/lang/String;");
    const jmethodID getName = Method(env, "java/lang/reflect/Method", "getName", "()Ljava/lang/String;");
    const jmethodID getModifiers = Method(env, "java/lang/reflect/Method", "getModifiers", "()I");
    const jmethodID getParameterTypes = Method(env, "java/lang/reflect/Method", "getParameterTypes", "()[Ljava/lang/Class;");
    const jmethodID getReturnType = Method(env, "java/lang/reflect/Method", "getReturnType", "()Ljava/lang/Class;");
    constexpr jint kStatic = 0x0008;

    const jclass type = env->GetObjectClass(object);
    const auto methods = static_cast<jobjectArray>(env->CallObjectMethod(type, getMethods));
    Check(env, what);
    const jsize count = env->GetArrayLength(methods);
    const std::vector<jvalue> values = Arguments(args);
    for (jsize i = 0; i < count; ++i) {
        // One frame per candidate: a class's public methods are many more than a frame holds.
        LocalFrame frame(env, 16);
        const jobject candidate = env->GetObjectArrayElement(methods, i);
        Check(env, what);
        if (CallString(env, candidate, getName, what) != method) {
            continue;
        }
        const jint modifiers = env->CallIntMethod(candidate, getModifiers);
        Check(env, what);
        // The id is later used with an instance call, for which a static method's id is not valid.
        if ((modifiers & kStatic) != 0) {
            continue;
        }
        const auto parameters = static_cast<jobjectArray>(env->CallObjectMethod(candidate, getParameterTypes));
        Check(env, what);
        if (env->GetArrayLength(parameters) != static_cast<jsize>(args.size())) {
            continue;
        }
        bool fits = true;
        // Stops at the first parameter that refuses its argument. A primitive parameter refuses
        // them all, because arguments are objects and are not unboxed.
        for (size_t k = 0; k < args.size() && fits; ++k) {
            const jobject parameter = env->GetObjectArrayElement(parameters, static_cast<jsize>(k));
            Check(env, what);
            const bool primitive = env->CallBooleanMethod(parameter, isPrimitive);
            Check(env, what);
            // A null argument fits any object parameter, as in Java.
            const bool accepts = !primitive && (!values[k].l || env->CallBooleanMethod(parameter, isInstance, values[k].l));
            Check(env, what);
            fits = accepts;
            // Freed at once so that a long parameter list cannot fill the 16 places: the
            // candidate, its name, the array and one parameter make four at a time.
            env->DeleteLocalRef(parameter);
        }
        if (!fits) {
            continue;
        }
        const jobject result = env->CallObjectMethod(candidate, getReturnType);
        Check(env, what);
        const std::string resultName = CallString(env, result, className, what);
        const bool primitiveResult = env->CallBooleanMethod(result, isPrimitive);
        Check(env, what);
        // Void and Int need exactly that type, while Object takes whatever is not primitive. Java
        // counts void as primitive, so a void method does not pass as Object, and one returning
        // long fits none of the three.
        const bool returnsFit = (returns == Returns::Void && resultName == "void")
            || (returns == Returns::Int && resultName == "int")
            || (returns == Returns::Object && !primitiveResult);
        if (!returnsFit) {
            continue;
        }
        // A method id is not a reference, so it stays valid after the candidate's frame is popped.
        const jmethodID id = env->FromReflectedMethod(candidate);
        Check(env, what);
        return id;
    }
    // A method that exists but returns the wrong kind ends here too. A search for show without
    // arguments gives "java.lang.NoSuchMethodError: show with 0 argument(s)".
    throw JavaError("java.lang.NoSuchMethodError: " + std::string(method) + " with " + std::to_string(args.size()) + " argument(s)");
}

JniJavaBridge::Handle JniJavaBridge::FindClass(std::string_view name)
{
    JNIEnv* env = Env();
    LocalFrame frame(env);
    const jclass type = env->FindClass(SlashName(name).c_str());
    // A missing class leaves an exception pending, so this bridge reports it as a JavaError and
    // not as the null reference.
    Check(env, "class " + std::string(name));
    return Keep(env, type);
}

int JniJavaBridge::GetStaticInt(Handle type, std::string_view field)
{
    JNIEnv* env = Env();
    const auto cls = static_cast<jclass>(Require(type, field));
    LocalFrame frame(env);
    // "I" asks for an int field; a field of the same name with another type counts as not found.
    const jfieldID id = env->GetStaticFieldID(cls, std::string(field).c_str(), "I");
    Check(env, "static field " + std::string(field));
    const jint value = env->GetStaticIntField(cls, id);
    Check(env, "static field " + std::string(field));
    return value;
}

JniJavaBridge::Handle JniJavaBridge::GetStaticObject(Handle type, std::string_view field)
{
    JNIEnv* env = Env();
    const jobject cls = Require(type, field);
    LocalFrame frame(env);
    const std::string what = "static field " + std::string(field);
    // By reflection, so the caller needs no type signature: Class.getField(name).get(null).
    const jmethodID getField = Method(env, "java/lang/Class", "getField", "(Ljava/lang/String;)Ljava/lang/reflect/Field;");
    const jmethodID get = Method(env, "java/lang/reflect/Field", "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    const jstring name = env->NewStringUTF(std::string(field).c_str());
    Check(env, what);
    // getField sees public fields only, inherited ones included.
    const jobject reflected = env->CallObjectMethod(cls, getField, name);
    Check(env, what);
    // The receiver is null because a static field needs none. A field that holds null comes back
    // as handle 0.
    const jobject value = env->CallObjectMethod(reflected, get, static_cast<jobject>(nullptr));
    Check(env, what);
    return Keep(env, value);
}

void JniJavaBridge::CallVoid(Handle object, std::string_view method, std::span<const Handle> args)
{
    JNIEnv* env = Env();
    // The target is a global reference, so it can be resolved before the frame opens and is not
    // touched when the frame is popped.
    const jobject target = Require(object, method);
    LocalFrame frame(env);
    const jmethodID id = FindMethod(env, target, method, args, Returns::Void);
    const std::vector<jvalue> values = Arguments(args);
    env->CallVoidMethodA(target, id, values.data());
    // Also catches what the Java method itself threw, so its exceptions reach the caller as
    // JavaError.
    Check(env, "method " + std::string(method));
}

int JniJavaBridge::CallInt(Handle object, std::string_view method, std::span<const Handle> args)
{
    JNIEnv* env = Env();
    const jobject target = Require(object, method);
    LocalFrame frame(env);
    const jmethodID id = FindMethod(env, target, method, args, Returns::Int);
    const std::vector<jvalue> values = Arguments(args);
    const jint result = env->CallIntMethodA(target, id, values.data());
    // The result means nothing while an exception is pending, so it is returned only after this
    // check.
    Check(env, "method " + std::string(method));
    return result;
}

JniJavaBridge::Handle JniJavaBridge::CallObject(Handle object, std::string_view method, std::span<const Handle> args)
{
    JNIEnv* env = Env();
    const jobject target = Require(object, method);
    LocalFrame frame(env);
    const jmethodID id = FindMethod(env, target, method, args, Returns::Object);
    const std::vector<jvalue> values = Arguments(args);
    const jobject result = env->CallObjectMethodA(target, id, values.data());
    Check(env, "method " + std::string(method));
    // Must run while the frame is still open, since the result is a local reference until Keep
    // makes it global. The caller owns the new handle.
    return Keep(env, result);
}

int JniJavaBridge::GetInt(Handle object, std::string_view field)
{
    JNIEnv* env = Env();
    const jobject target = Require(object, field);
    LocalFrame frame(env);
    // The lookup uses the object's runtime class and finds inherited fields as well.
    const jfieldID id = env->GetFieldID(env->GetObjectClass(target), std::string(field).c_str(), "I");
    Check(env, "field " + std::string(field));
    const jint value = env->GetIntField(target, id);
    Check(env, "field " + std::string(field));
    return value;
}

void JniJavaBridge::SetInt(Handle object, std::string_view field, int value)
{
    JNIEnv* env = Env();
    const jobject target = Require(object, field);
    LocalFrame frame(env);
    const jfieldID id = env->GetFieldID(env->GetObjectClass(target), std::string(field).c_str(), "I");
    // Must come before the write, because a failed lookup gives no usable field id.
    Check(env, "field " + std::string(field));
    env->SetIntField(target, id, value);
    Check(env, "field " + std::string(field));
}

// Only a number crosses into Java; the callback stays in the shared map until its runnable runs or
// its creation fails. Releasing the handle does not remove it, as Java may still hold the
// runnable.
JniJavaBridge::Handle JniJavaBridge::MakeRunnable(std::function<void()> callback)
{
    JNIEnv* env = Env();
    Callbacks& callbacks = SharedCallbacks();
    jlong id = 0;
    {
        std::lock_guard lock(callbacks.mutex);
        id = callbacks.next++;
        // Stored before the Java object exists, so the id is good from the moment anything can run
        // it.
        callbacks.pending.emplace(id, std::move(callback));
    }
    try {
        LocalFrame frame(env);
        const jobject runnable = env->NewObject(m_RunnableClass, m_RunnableInit, id);
        Check(env, "NativeRunnable");
        return Keep(env, runnable);
    } catch (...) {
        // No Java object carries the id after a failure, so nothing else would take the callback
        // out.
        TakeCallback(id);
        throw;
    }
}

void JniJavaBridge::Release(Handle reference) noexcept
{
    jobject global = nullptr;
    {
        std::lock_guard lock(m_Mutex);
        // Null, out-of-range and already emptied handles end here, so the live count drops once
        // per filled slot.
        if (reference == kNull || reference > m_Slots.size() || !m_Slots[reference - 1]) {
            return;
        }
        global = m_Slots[reference - 1];
        // Emptied under the lock before the number goes on the free list, so the handle resolves
        // to null until Keep fills the slot again.
        m_Slots[reference - 1] = nullptr;
        m_Free.push_back(reference);
        --m_Live;
    }
    try {
        // Done outside the lock, so other threads do not wait on a call into the VM. Env may
        // throw, which must not leave a noexcept method.
        Env()->DeleteGlobalRef(global);
    } catch (const JavaError&) {
        // A thread that cannot reach the VM cannot free the reference; the VM frees it at exit.
    }
}

int JniJavaBridge::LiveReferences() const
{
    std::lock_guard lock(m_Mutex);
    // Counts filled slots; the bridge's own reference to the runnable class is not among them.
    return m_Live;
}

// Counts the callbacks of all bridges in the process that have not yet been taken, including those
// whose bridge is gone.
int JniJavaBridge::PendingCallbacks()
{
    Callbacks& callbacks = SharedCallbacks();
    std::lock_guard lock(callbacks.mutex);
    return static_cast<int>(callbacks.pending.size());
}

} // namespace engine

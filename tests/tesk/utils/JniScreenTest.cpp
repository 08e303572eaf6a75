#include "tesk/utils/Banner.h"
#include "tesk/utils/Screen.h"

#include "tests/support/EngineFixture.h"
#include "tests/tesk/utils/ScreenBannerCases.h"

#include "engine/device/JniJavaBridge.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

// The Java VM handles its own segmentation faults (null checks, safepoints) and keeps memory that
// the leak checker cannot see into.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer finds this function by its exact name and C linkage; renamed, it would have
    // no effect.
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}

namespace {

using engine::JavaError;
using engine::JniJavaBridge;
using Tesk::Utils::Banner;
using Tesk::Utils::Screen;

// What the VM prints: -Xcheck:jni writes its warnings here.
std::mutex g_VmOutputMutex;
// The VM may print from its own threads, so this is read and written only under the mutex.
std::string g_VmOutput;

// vsnprintf returns the length the full text needs, which can exceed the buffer, so the append is
// capped at 2047 characters; a message of 3000 adds 2047 and still returns 3000. A negative result
// adds nothing.
jint JNICALL CaptureVmOutput(FILE* /*stream*/, const char* format, va_list args)
{
    char buffer[2048];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    std::lock_guard lock(g_VmOutputMutex);
    g_VmOutput.append(buffer, length > 0 ? std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1) : 0);
    return length;
}

// Empties the store as it reads it, so each TearDown judges only what was printed since the
// previous one.
std::string TakeVmOutput()
{
    std::lock_guard lock(g_VmOutputMutex);
    return std::exchange(g_VmOutput, std::string());
}

// One VM per process, made at first use with the stand-in classes on its class path.
JavaVM* Vm()
{
    // The static keeps a failed start as well: null is returned from then on and creation is not
    // tried again.
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + TESK_JAVA_CLASS_PATH;
        JavaVMOption options[4] = {};
        // The option holds a bare pointer into classPath, which must therefore stay alive and
        // unchanged until JNI_CreateJavaVM returns.
        options[0].optionString = classPath.data();
        options[1].optionString = const_cast<char*>("-Xcheck:jni");
        options[2].optionString = const_cast<char*>("vfprintf");
        options[2].extraInfo = reinterpret_cast<void*>(&CaptureVmOutput);
        // With -Xrs the VM leaves signals such as SIGINT and SIGTERM to the test process.
        options[3].optionString = const_cast<char*>("-Xrs");
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = 4;
        args.options = options;
        // An option the VM does not know makes the start fail instead of being dropped silently.
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* created = nullptr;
        JNIEnv* env = nullptr;
        if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
            return static_cast<JavaVM*>(nullptr);
        }
        return created;
    }();
    return vm;
}

// Works only on a thread attached to the VM. JNI_CreateJavaVM attaches the thread that makes the
// first Vm() call; on an unattached thread the result is null. Vm() itself must not be null here.
JNIEnv* Env()
{
    JNIEnv* env = nullptr;
    Vm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    return env;
}

// After a call that may throw: a Java exception here fails the test.
void ExpectNoException(JNIEnv* env, const char* what)
{
    // The exception has to be cleared before going on, since most JNI calls are not allowed while
    // one is pending.
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << what << " threw";
    }
}

// Calls a static method of the stand-ins' controls; a Java exception fails the test.
template <class... Args>
void CallStatic(const char* type, const char* method, const char* signature, Args... args)
{
    // The arguments pass through C varargs, where nothing checks them against the signature, so
    // callers cast integers to jint themselves. The ASSERT lines return from this helper only; the
    // calling test goes on.
    JNIEnv* env = Env();
    const jclass cls = env->FindClass(type);
    ASSERT_TRUE(cls) << type;
    const jmethodID id = env->GetStaticMethodID(cls, method, signature);
    ASSERT_TRUE(id) << method;
    env->CallStaticVoidMethod(cls, id, args...);
    const bool failed = env->ExceptionCheck();
    if (failed) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    // Released before the assertion, which returns on failure and would skip the release.
    env->DeleteLocalRef(cls);
    ASSERT_FALSE(failed) << method;
}

void SetFailingMethod(const char* method)
{
    JNIEnv* env = Env();
    const jclass cls = env->FindClass("com/tesk/standins/StandIns");
    const jfieldID field = env->GetStaticFieldID(cls, "failingMethod", "Ljava/lang/String;");
    const jstring name = method ? env->NewStringUTF(method) : nullptr;
    env->SetStaticObjectField(cls, field, name);
    if (name) {
        env->DeleteLocalRef(name);
    }
    // The test thread does not return into Java, so local references are not freed for it and each
    // helper deletes its own.
    env->DeleteLocalRef(cls);
}

void SetFlag(const char* flag, bool value)
{
    JNIEnv* env = Env();
    const jclass cls = env->FindClass("com/tesk/standins/StandIns");
    env->SetStaticBooleanField(cls, env->GetStaticFieldID(cls, flag, "Z"), value ? JNI_TRUE : JNI_FALSE);
    env->DeleteLocalRef(cls);
}

int StaticInt(const char* type, const char* method)
{
    JNIEnv* env = Env();
    const jclass cls = env->FindClass(type);
    const jint value = env->CallStaticIntMethod(cls, env->GetStaticMethodID(cls, method, "()I"));
    ExpectNoException(env, method);
    env->DeleteLocalRef(cls);
    return value;
}

// Reads the counter without waiting, so after a call that posts work to the UI thread,
// AwaitUiThread has to come first.
int SetAttributesCount()
{
    JNIEnv* env = Env();
    const jclass cls = env->FindClass("com/tesk/standins/StandIns");
    const jint value = env->GetStaticIntField(cls, env->GetStaticFieldID(cls, "setAttributesCount", "I"));
    env->DeleteLocalRef(cls);
    return value;
}

// Waits for the stand-in activity's UI thread; returns its uncaught exception's text, or "".
std::string AwaitUiThread()
{
    JNIEnv* env = Env();
    const jclass cls = env->FindClass("com/tesk/standins/StandIns");
    const auto text = static_cast<jstring>(env->CallStaticObjectMethod(cls, env->GetStaticMethodID(cls, "awaitUiThread", "()Ljava/lang/String;")));
    ExpectNoException(env, "awaitUiThread");
    std::string result;
    if (text) {
        const char* chars = env->GetStringUTFChars(text, nullptr);
        // Copied before the release below, after which the characters may no longer be read.
        result = chars;
        env->ReleaseStringUTFChars(text, chars);
        env->DeleteLocalRef(text);
    }
    env->DeleteLocalRef(cls);
    return result;
}

class JniScreenTest : public tesk::test::EngineFixture {
protected:
    void SetUp() override
    {
        // No JDK, or a VM that cannot start, is a failure here, never a skip.
        ASSERT_TRUE(Vm()) << "the Java VM could not be started: run scripts/setup to install the JDK";
        Reset(28);
        // The count belongs to the process and may already be above zero, so TearDown compares
        // with this baseline, not with zero.
        m_PendingAtStart = JniJavaBridge::PendingCallbacks();
        m_Bridge = std::make_shared<JniJavaBridge>(Vm());
        engine::JavaBridge::SetCurrent(m_Bridge);
        Platform().SetScreen(1080, 1920, 480.0f);
        Step();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a fatal failure in SetUp; without a VM there is no
        // bridge to check.
        if (!Vm()) {
            return;
        }
        // Work still queued or running on the UI thread could hold references or a callback, so
        // the counts are read only after it has finished.
        AwaitUiThread();
        EXPECT_EQ(m_Bridge->LiveReferences(), 0);
        EXPECT_EQ(JniJavaBridge::PendingCallbacks(), m_PendingAtStart);
        engine::JavaBridge::SetCurrent(nullptr);
        m_Bridge.reset();
        // Taken after the bridge has been let go, so warnings printed while it is released count
        // against this test too.
        const std::string output = TakeVmOutput();
        EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
        EXPECT_EQ(output.find("FATAL"), std::string::npos) << output;
    }

    void Reset(int sdkInt, bool withActivity = true)
    {
        CallStatic("com/tesk/standins/StandIns", "reset", "(IZ)V", static_cast<jint>(sdkInt), withActivity ? JNI_TRUE : JNI_FALSE);
#ifndef TESK_WITHOUT_AD_SDK
        // Heights are set on the SDK's size class, which a build without the SDK does not have;
        // the lookup there would fail every Reset.
        SetBannerHeights(168, 147);
#endif
    }
    // Heights are in pixels. The error cases pass -1 to stand for a size that does not exist.
    void SetBannerHeights(int smart, int banner)
    {
        CallStatic("com/google/android/gms/ads/AdSize", "configure", "(II)V", static_cast<jint>(smart), static_cast<jint>(banner));
    }
    void SetScreen(int width, int height)
    {
        Platform().SetScreen(width, height, 480.0f);
        Step();
    }

    std::shared_ptr<JniJavaBridge> m_Bridge;
    int m_PendingAtStart = 0;
};

TEST_F(JniScreenTest, TheApiLevelComesFromTheVersionClass)
{
    EXPECT_EQ(Screen::GetSdkInt(), 28);
    Reset(27);
    EXPECT_EQ(Banner::GetSdkInt(), 27);
    EXPECT_EQ(m_Bridge->LiveReferences(), 0);
}

TEST_F(JniScreenTest, BridgeErrorsCarryTheJavaExceptionAndLeaveNoReference)
{
    // Held across the whole loop, so a failed call that cleans up after itself leaves the live
    // count at exactly 1.
    const engine::JavaBridge::Handle version = m_Bridge->FindClass("android.os.Build$VERSION");
    // The two field cases expect different types: NoSuchFieldError is what a JNI field lookup
    // raises, NoSuchFieldException what Java reflection raises.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"missing class", [&] { m_Bridge->FindClass("android.os.Nowhere"); }, "NoClassDefFoundError"},
        {"missing static field", [&] { m_Bridge->GetStaticInt(version, "NO_SUCH"); }, "NoSuchFieldError"},
        {"missing static object", [&] { m_Bridge->GetStaticObject(version, "NO_SUCH"); }, "NoSuchFieldException"},
        {"missing method", [&] { m_Bridge->CallInt(version, "noSuchMethod", {}); }, "NoSuchMethodError"},
        {"null object", [&] { m_Bridge->CallVoid(engine::JavaBridge::kNull, "run", {}); }, "NullPointerException"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const JavaError& error) {
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_EQ(m_Bridge->LiveReferences(), 1) << c.name;
    }
    // Takes the count from 1 to 0. If the repeated release below were counted as well, the zero
    // check in TearDown would fail.
    m_Bridge->Release(version);
    m_Bridge->Release(version); // a second release is ignored
}

TEST_F(JniScreenTest, SetFullScreenRunsTheCutoutStepOnTheUiThreadFromLevel28)
{
    // Below level 28 the cutout step must not happen at all: no log line and no setAttributes
    // call.
    Reset(27);
    Screen::SetFullScreen();
    EXPECT_EQ(AwaitUiThread(), "");
    EXPECT_TRUE(LogLinesWith("layoutInDisplayCutoutMode").empty());
    EXPECT_EQ(SetAttributesCount(), 0);

    Reset(28);
    Screen::SetFullScreen();
    // The log line is written on the UI thread while this thread waits for it.
    EXPECT_EQ(AwaitUiThread(), "");
    Screen::SetFullScreen();
    EXPECT_EQ(AwaitUiThread(), "");
    // The logged value is the mode found before the change: 0 after the reset, then 1 as left by
    // the first call. The second call still writes the attributes, which makes the count 2.
    EXPECT_EQ(LogLinesWith("layoutInDisplayCutoutMode"),
        (std::vector<std::string>{"layoutInDisplayCutoutMode: 0", "layoutInDisplayCutoutMode: 1"}));
    EXPECT_EQ(StaticInt("com/tesk/standins/StandIns", "cutoutMode"), 1);
    EXPECT_EQ(SetAttributesCount(), 2);
    EXPECT_EQ(m_Bridge->LiveReferences(), 0);
}

TEST_F(JniScreenTest, ErrorsOfTheCutoutStepStayOnTheUiThreadWithEveryReferenceReleased)
{
    // The logs field marks how far the step gets: the log line comes after the window and its
    // attributes are fetched and before setAttributes, so only the last case writes it.
    const struct {
        const char* name;
        const char* failing;
        const char* flag;
        const char* text;
        bool logs;
    } cases[] = {
        {"exception in getWindow", "getWindow", nullptr, "getWindow failed", false},
        {"no window", nullptr, "hasWindow", "NullPointerException", false},
        {"no layout parameters", nullptr, "hasAttributes", "NullPointerException", false},
        {"exception in setAttributes", "setAttributes", nullptr, "setAttributes failed", true},
    };
    for (const auto& c : cases) {
        Reset(28);
        // The log gathers lines over the whole test, so it is emptied for the count below to cover
        // one case.
        ClearLog();
        SetFailingMethod(c.failing);
        if (c.flag) {
            // Flags are only cleared here, never set back, so the next case relies on its Reset to
            // restore them.
            SetFlag(c.flag, false);
        }
        // The failure happens in the posted step, not in this call, so the caller sees no
        // exception; AwaitUiThread hands over its text.
        EXPECT_NO_THROW(Screen::SetFullScreen()) << c.name;
        const std::string error = AwaitUiThread();
        EXPECT_NE(error.find(c.text), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(LogLinesWith("layoutInDisplayCutoutMode").size(), c.logs ? 1u : 0u) << c.name;
        EXPECT_EQ(m_Bridge->LiveReferences(), 0) << c.name;
        EXPECT_EQ(JniJavaBridge::PendingCallbacks(), m_PendingAtStart) << c.name;
    }
}

TEST_F(JniScreenTest, SetFullScreenWithoutAnActivityIsAnErrorForTheCaller)
{
    // With no activity there is nothing to post to, so the error is raised on the calling thread,
    // before any attributes are written.
    Reset(28, false);
    EXPECT_THROW(Screen::SetFullScreen(), JavaError);
    EXPECT_EQ(m_Bridge->LiveReferences(), 0);
    EXPECT_EQ(SetAttributesCount(), 0);
    // An exception inside runOnUiThread itself reaches the caller too.
    Reset(28);
    SetFailingMethod("runOnUiThread");
    EXPECT_THROW(Screen::SetFullScreen(), JavaError);
    EXPECT_EQ(m_Bridge->LiveReferences(), 0);
    // The callback of a runnable that never ran stays with the process.
    EXPECT_EQ(JniJavaBridge::PendingCallbacks(), m_PendingAtStart + 1);
    // Raises the baseline so that TearDown accepts the one callback left behind; the next test
    // takes a fresh baseline in SetUp.
    m_PendingAtStart += 1;
}

#ifndef TESK_WITHOUT_AD_SDK

TEST_F(JniScreenTest, BannerHeightsAndTheSmartFlag)
{
    for (const auto& c : tesk::test::kBannerCases) {
        SetScreen(c.width, c.height);
        Reset(c.sdkInt);
        // Must follow Reset, which puts the heights back to 168 and 147.
        SetBannerHeights(c.smartHeight, c.bannerHeight);
        EXPECT_EQ(Banner::GetBannerHeight(), c.expected) << c.width << "x" << c.height << " smart " << c.smartHeight;
        EXPECT_EQ(Banner::isSmartBanner(), c.smart) << c.width << "x" << c.height << " smart " << c.smartHeight;
        // The ratio is taken against the screen height, in floating point: a banner of 168 on a
        // height of 1920 would give 0.0875.
        EXPECT_FLOAT_EQ(Banner::GetBannerHeightRatio(), c.expected / static_cast<float>(c.height));
        EXPECT_EQ(m_Bridge->LiveReferences(), 0);
    }
}

// The flag starts true in each case; it is cleared before the standard size is read and set only
// after the API level is read.
TEST_F(JniScreenTest, BannerErrorsReachTheCallerWithEveryReferenceReleased)
{
    // In the last row a smart height of 400 sends the code on to the standard size, which is
    // missing. By then the flag is already cleared, hence false; the other rows fail earlier and
    // keep it true.
    const struct {
        const char* name;
        bool activity;
        const char* failing;
        int smart;
        int banner;
        bool flagAfter;
        const char* text;
    } cases[] = {
        {"null activity", false, nullptr, 100, 147, true, "no context"},
        {"exception in the height", true, "getHeightInPixels", 100, 147, true, "getHeightInPixels failed"},
        {"no smart size", true, nullptr, -1, 147, true, "NullPointerException"},
        {"no standard size", true, nullptr, 400, -1, false, "NullPointerException"},
    };
    for (const auto& c : cases) {
        Reset(28);
        SetBannerHeights(100, 147);
        // Called for its effect on the flag: a smart height of 100 is accepted and sets it. The
        // flag lives in the C++ code, so the Reset below does not touch it.
        Banner::GetBannerHeight();
        ASSERT_TRUE(Banner::isSmartBanner());
        Reset(28, c.activity);
        SetBannerHeights(c.smart, c.banner);
        SetFailingMethod(c.failing);
        try {
            Banner::GetBannerHeight();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const JavaError& error) {
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << c.name << ": " << error.what();
        }
        EXPECT_EQ(m_Bridge->LiveReferences(), 0) << c.name;
        EXPECT_EQ(Banner::isSmartBanner(), c.flagAfter) << c.name;
    }
}

#else

// This program's class path has no advertising SDK: the bridge reports the missing class as an
// error, which reaches the caller before the flag changes.
TEST_F(JniScreenTest, AMissingAdvertisingSdkIsAnErrorAndTheFlagStays)
{
    // The check after the error proves something only if the flag is known beforehand, so a
    // different start ends the test here.
    ASSERT_FALSE(Banner::isSmartBanner());
    try {
        Banner::GetBannerHeight();
        ADD_FAILURE() << "no error";
    } catch (const JavaError& error) {
        // The message must name the class in dotted form, so that the reader can tell what is
        // absent from the class path.
        EXPECT_NE(std::string(error.what()).find("com.google.android.gms.ads.AdSize"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(Banner::isSmartBanner());
    EXPECT_EQ(m_Bridge->LiveReferences(), 0);
    // The rest of the bridge is unaffected.
    EXPECT_EQ(Screen::GetSdkInt(), 28);
}

#endif

} // namespace

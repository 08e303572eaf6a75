package com.tesk.standins;

import android.app.Activity;
import com.tesk.engine.TeskPlayer;

// The tests' controls over the stand-ins: faults to switch on, and the UI thread to wait for.
public final class StandIns {
    public static volatile String failingMethod;
    public static volatile boolean hasWindow = true;
    public static volatile boolean hasAttributes = true;
    public static volatile int setAttributesCount;

    private static Thread uiThread;
    private static volatile Throwable uiError;

    private StandIns() {
    }

    public static void reset(int sdkInt, boolean withActivity) {
        failingMethod = null;
        hasWindow = true;
        hasAttributes = true;
        setAttributesCount = 0;
        android.os.Build.VERSION.SDK_INT = sdkInt;
        TeskPlayer.currentActivity = withActivity ? new Activity() : null;
    }

    // A Java exception inside the named method.
    public static void enter(String method) {
        if (method.equals(failingMethod)) {
            throw new IllegalStateException(method + " failed");
        }
    }

    // One UI thread at a time, running the runnables in order, each on a fresh thread.
    public static synchronized void post(Runnable action) {
        awaitUiThread();
        uiThread = new Thread(() -> {
            try {
                action.run();
            } catch (Throwable error) {
                uiError = error;
            }
        }, "UiThread");
        uiThread.start();
    }

    // Waits for the latest runnable; returns the exception it ended with, or null.
    public static synchronized String awaitUiThread() {
        if (uiThread != null) {
            boolean joined = false;
            while (!joined) {
                try {
                    uiThread.join();
                    joined = true;
                } catch (InterruptedException ignored) {
                    // keep waiting: the test needs the runnable's end
                }
            }
            uiThread = null;
        }
        Throwable error = uiError;
        uiError = null;
        return error == null ? null : error.toString();
    }

    public static int cutoutMode() {
        Activity activity = TeskPlayer.currentActivity;
        boolean window = hasWindow;
        boolean attributes = hasAttributes;
        hasWindow = true;
        hasAttributes = true;
        String failing = failingMethod;
        failingMethod = null;
        int mode = activity == null ? -1 : activity.getWindow().getAttributes().layoutInDisplayCutoutMode;
        hasWindow = window;
        hasAttributes = attributes;
        failingMethod = failing;
        return mode;
    }
}

package com.tesk.engine;

// A Java runnable around a callback of the engine's native side: run() calls it on whichever thread
// runs the runnable. Each callback runs once; a second run does nothing.
public final class NativeRunnable implements Runnable {
    private final long callback;

    private NativeRunnable(long callback) {
        this.callback = callback;
    }

    @Override
    public native void run();
}

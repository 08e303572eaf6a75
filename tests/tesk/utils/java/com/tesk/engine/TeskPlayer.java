package com.tesk.engine;

import android.app.Activity;

// Stand-in for the engine's player activity class, which keeps the current activity.
public class TeskPlayer {
    public static Activity currentActivity = new Activity();
}

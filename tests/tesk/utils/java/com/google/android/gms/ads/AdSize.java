package com.google.android.gms.ads;

import android.content.Context;
import com.tesk.standins.StandIns;

// Stand-in for the advertising SDK's banner sizes, with heights the tests choose.
public final class AdSize {
    public static AdSize SMART_BANNER = new AdSize(168);
    public static AdSize BANNER = new AdSize(147);

    private final int height;

    private AdSize(int height) {
        this.height = height;
    }

    public int getHeightInPixels(Context context) {
        StandIns.enter("getHeightInPixels");
        if (context == null) {
            throw new NullPointerException("getHeightInPixels: no context");
        }
        return height;
    }

    // A height of -1 removes that size.
    public static void configure(int smart, int banner) {
        SMART_BANNER = smart < 0 ? null : new AdSize(smart);
        BANNER = banner < 0 ? null : new AdSize(banner);
    }
}

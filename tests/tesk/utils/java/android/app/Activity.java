package android.app;

import android.view.Window;
import com.tesk.standins.StandIns;

// Stand-in activity: its UI thread is a Java thread of its own.
public class Activity extends android.content.Context {
    private final Window window = new Window();

    public void runOnUiThread(Runnable action) {
        StandIns.enter("runOnUiThread");
        StandIns.post(action);
    }

    public Window getWindow() {
        StandIns.enter("getWindow");
        return StandIns.hasWindow ? window : null;
    }
}

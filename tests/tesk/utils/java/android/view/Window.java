package android.view;

import com.tesk.standins.StandIns;

// Stand-in window: hands out its own layout parameters, as the platform does.
public class Window {
    private final WindowManager.LayoutParams attributes = new WindowManager.LayoutParams();

    public WindowManager.LayoutParams getAttributes() {
        StandIns.enter("getAttributes");
        return StandIns.hasAttributes ? attributes : null;
    }

    public void setAttributes(WindowManager.LayoutParams params) {
        StandIns.enter("setAttributes");
        StandIns.setAttributesCount++;
    }
}

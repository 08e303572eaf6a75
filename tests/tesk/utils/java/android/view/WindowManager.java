package android.view;

// Stand-in: only the layout parameters, with their display-cutout mode (0 is the default mode).
public interface WindowManager {
    class LayoutParams {
        public int layoutInDisplayCutoutMode;
    }
}

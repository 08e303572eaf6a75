package android.os;

// Stand-in for the platform's build information: only the API level.
public class Build {
    public static class VERSION {
        public static int SDK_INT = 28;
    }
}

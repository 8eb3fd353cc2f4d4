package android.os;

// Filled in by the device at run time, so never constants here.
public class Build {
    public static final String MODEL = null;
    public static final String BRAND = null;

    public static class VERSION {
        public static final int SDK_INT = Integer.parseInt("0");
    }
}

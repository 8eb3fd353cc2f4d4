package com.vantor.lib;

public class VantorHelper {
    // The game package (the APK) and the writable folder; before the renderer starts.
    public static native void nativeSetPaths(String packagePath, String writablePath);
}

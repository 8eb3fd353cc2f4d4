package com.vantor.lib;

public class VantorHelper {
    public static native void nativeSetPaths(String packagePath, String writablePath);
}

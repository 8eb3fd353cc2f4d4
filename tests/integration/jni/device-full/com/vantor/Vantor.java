package com.vantor;

// The host's main activity with the film method.
public class Vantor {
    public native void nativeInit();

    public static boolean PlayMovieByFile(String path) {
        System.out.println("java: play " + path);
        return true;
    }
}

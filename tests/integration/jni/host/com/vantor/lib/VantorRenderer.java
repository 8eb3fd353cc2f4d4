package com.vantor.lib;

public class VantorRenderer {
    public native void nativeInit(int width, int height);
    public native void nativeRender();
}

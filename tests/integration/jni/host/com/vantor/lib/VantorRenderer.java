package com.vantor.lib;

public class VantorRenderer {
    public native void nativeInit(int width, int height);
    public native void nativeRender();
    public native void nativeTouch(int phase, int id, float x, float y);
    public native void nativeKey(int keyCode, boolean pressed);
}

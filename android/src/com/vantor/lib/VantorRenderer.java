package com.vantor.lib;

import android.opengl.GLSurfaceView;

import javax.microedition.khronos.egl.EGLConfig;
import javax.microedition.khronos.opengles.GL10;

// Runs on the view's GL thread, with the view's GL ES 2.0 context current:
// the engine draws into it, and every call into the native side is made here.
public class VantorRenderer implements GLSurfaceView.Renderer {
    public native void nativeInit(int width, int height);
    public native void nativeRender();
    public native void nativeOnPause();
    public native void nativeOnResume();
    // phase: 0 began, 1 moved, 2 ended, 3 cancelled; x, y in view pixels.
    public native void nativeTouch(int phase, int id, float x, float y);
    // An Android key code; KEYCODE_BACK is the device's back key.
    public native void nativeKey(int keyCode, boolean pressed);

    @Override
    public void onSurfaceCreated(GL10 gl, EGLConfig config) {
    }

    @Override
    public void onSurfaceChanged(GL10 gl, int width, int height) {
        nativeInit(width, height);
    }

    @Override
    public void onDrawFrame(GL10 gl) {
        nativeRender();
    }
}

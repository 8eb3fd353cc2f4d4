package com.vantor.lib;

import android.content.Context;
import android.opengl.GLSurfaceView;
import android.view.KeyEvent;
import android.view.MotionEvent;

// The GL ES 2.0 surface: the renderer draws the engine's frames; touches,
// keys, pause and resume are queued to the GL thread, where the engine runs.
public class VantorSurfaceView extends GLSurfaceView {
    private final VantorRenderer mRenderer;

    public VantorSurfaceView(Context context) {
        super(context);
        setEGLContextClientVersion(2);
        setPreserveEGLContextOnPause(true);
        mRenderer = new VantorRenderer();
        setRenderer(mRenderer);
        setFocusableInTouchMode(true);
    }

    @Override
    public void onPause() {
        queueEvent(new Call(mRenderer, Call.PAUSE, 0, 0, 0f, 0f));
        super.onPause();
    }

    @Override
    public void onResume() {
        super.onResume();
        queueEvent(new Call(mRenderer, Call.RESUME, 0, 0, 0f, 0f));
    }

    @Override
    public boolean onTouchEvent(MotionEvent event) {
        int action = event.getActionMasked();
        int phase = -1;
        if (action == MotionEvent.ACTION_DOWN || action == MotionEvent.ACTION_POINTER_DOWN) phase = 0;
        if (action == MotionEvent.ACTION_UP || action == MotionEvent.ACTION_POINTER_UP) phase = 2;
        if (action == MotionEvent.ACTION_CANCEL) phase = 3;
        if (action == MotionEvent.ACTION_MOVE) {
            for (int i = 0; i < event.getPointerCount(); i++) {
                touch(1, event, i);
            }
            return true;
        }
        if (phase < 0) return false;
        if (phase == 3) {
            for (int i = 0; i < event.getPointerCount(); i++) {
                touch(3, event, i);
            }
            return true;
        }
        touch(phase, event, event.getActionIndex());
        return true;
    }

    private void touch(int phase, MotionEvent event, int index) {
        queueEvent(new Call(mRenderer, Call.TOUCH, phase, event.getPointerId(index), event.getX(index),
                            event.getY(index)));
    }

    // Every key but the volume keys, which stay with the system.
    public boolean forwardKey(int keyCode, boolean pressed) {
        if (keyCode == KeyEvent.KEYCODE_VOLUME_UP || keyCode == KeyEvent.KEYCODE_VOLUME_DOWN
                || keyCode == KeyEvent.KEYCODE_VOLUME_MUTE) {
            return false;
        }
        queueEvent(new Call(mRenderer, pressed ? Call.KEY_DOWN : Call.KEY_UP, keyCode, 0, 0f, 0f));
        return true;
    }

    // One call into the native side, run on the GL thread.
    private static final class Call implements Runnable {
        static final int PAUSE = 0;
        static final int RESUME = 1;
        static final int TOUCH = 2;
        static final int KEY_DOWN = 3;
        static final int KEY_UP = 4;

        private final VantorRenderer mRenderer;
        private final int mKind;
        private final int mCode;
        private final int mId;
        private final float mX;
        private final float mY;

        Call(VantorRenderer renderer, int kind, int code, int id, float x, float y) {
            mRenderer = renderer;
            mKind = kind;
            mCode = code;
            mId = id;
            mX = x;
            mY = y;
        }

        @Override
        public void run() {
            if (mKind == PAUSE) mRenderer.nativeOnPause();
            if (mKind == RESUME) mRenderer.nativeOnResume();
            if (mKind == TOUCH) mRenderer.nativeTouch(mCode, mId, mX, mY);
            if (mKind == KEY_DOWN) mRenderer.nativeKey(mCode, true);
            if (mKind == KEY_UP) mRenderer.nativeKey(mCode, false);
        }
    }
}

package android.view;

public final class MotionEvent {
    public static final int ACTION_DOWN = 0;
    public static final int ACTION_UP = 1;
    public static final int ACTION_MOVE = 2;
    public static final int ACTION_CANCEL = 3;
    public static final int ACTION_POINTER_DOWN = 5;
    public static final int ACTION_POINTER_UP = 6;

    public final int getActionMasked() { throw new RuntimeException("stub"); }
    public final int getActionIndex() { throw new RuntimeException("stub"); }
    public final int getPointerCount() { throw new RuntimeException("stub"); }
    public final int getPointerId(int pointerIndex) { throw new RuntimeException("stub"); }
    public final float getX(int pointerIndex) { throw new RuntimeException("stub"); }
    public final float getY(int pointerIndex) { throw new RuntimeException("stub"); }
}

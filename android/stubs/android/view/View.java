package android.view;

public class View {
    public View(android.content.Context context) { throw new RuntimeException("stub"); }
    public boolean onTouchEvent(MotionEvent event) { throw new RuntimeException("stub"); }
    public void setFocusableInTouchMode(boolean focusableInTouchMode) { throw new RuntimeException("stub"); }
}

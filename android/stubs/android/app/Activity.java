package android.app;

public class Activity extends android.view.ContextThemeWrapper {
    protected void onCreate(android.os.Bundle savedInstanceState) { throw new RuntimeException("stub"); }
    protected void onPause() { throw new RuntimeException("stub"); }
    protected void onResume() { throw new RuntimeException("stub"); }
    public boolean onKeyDown(int keyCode, android.view.KeyEvent event) { throw new RuntimeException("stub"); }
    public boolean onKeyUp(int keyCode, android.view.KeyEvent event) { throw new RuntimeException("stub"); }
    public void setContentView(android.view.View view) { throw new RuntimeException("stub"); }
    public android.view.Window getWindow() { throw new RuntimeException("stub"); }
    public android.content.Intent getIntent() { throw new RuntimeException("stub"); }
    public final void runOnUiThread(Runnable action) { throw new RuntimeException("stub"); }
    public void finish() { throw new RuntimeException("stub"); }
}

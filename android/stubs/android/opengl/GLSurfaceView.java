package android.opengl;

public class GLSurfaceView extends android.view.SurfaceView {
    public interface Renderer {
        void onSurfaceCreated(javax.microedition.khronos.opengles.GL10 gl, javax.microedition.khronos.egl.EGLConfig config);
        void onSurfaceChanged(javax.microedition.khronos.opengles.GL10 gl, int width, int height);
        void onDrawFrame(javax.microedition.khronos.opengles.GL10 gl);
    }

    public GLSurfaceView(android.content.Context context) { super(context); }
    public void setEGLContextClientVersion(int version) { throw new RuntimeException("stub"); }
    public void setPreserveEGLContextOnPause(boolean preserveOnPause) { throw new RuntimeException("stub"); }
    public void setRenderer(Renderer renderer) { throw new RuntimeException("stub"); }
    public void queueEvent(Runnable r) { throw new RuntimeException("stub"); }
    public void onPause() { throw new RuntimeException("stub"); }
    public void onResume() { throw new RuntimeException("stub"); }
}

package android.widget;

public class VideoView extends android.view.SurfaceView {
    public VideoView(android.content.Context context) { super(context); }
    public void setOnCompletionListener(android.media.MediaPlayer.OnCompletionListener l) { throw new RuntimeException("stub"); }
    public void setOnErrorListener(android.media.MediaPlayer.OnErrorListener l) { throw new RuntimeException("stub"); }
    public void setVideoPath(String path) { throw new RuntimeException("stub"); }
    public void start() { throw new RuntimeException("stub"); }
}

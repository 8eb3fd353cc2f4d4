package com.vantor;

import android.app.Activity;
import android.media.MediaPlayer;
import android.os.Bundle;
import android.widget.VideoView;

// Plays one film full screen and tells the native side when it has ended
// (or cannot be played), then closes.
public class MediaPlayerActivity extends Activity {
    static final String EXTRA_PATH = "com.vantor.path";

    public native void nativeInit();

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        VideoView video = new VideoView(this);
        setContentView(video);
        Ended ended = new Ended(this);
        video.setOnCompletionListener(ended);
        video.setOnErrorListener(ended);
        video.setVideoPath(getIntent().getStringExtra(EXTRA_PATH));
        video.start();
    }

    void filmEnded() {
        nativeInit();
        finish();
    }

    private static final class Ended implements MediaPlayer.OnCompletionListener, MediaPlayer.OnErrorListener {
        private final MediaPlayerActivity mActivity;

        Ended(MediaPlayerActivity activity) {
            mActivity = activity;
        }

        @Override
        public void onCompletion(MediaPlayer player) {
            mActivity.filmEnded();
        }

        @Override
        public boolean onError(MediaPlayer player, int what, int extra) {
            mActivity.filmEnded();
            return true;
        }
    }
}

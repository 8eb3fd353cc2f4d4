package com.vantor;

import android.app.Activity;
import android.content.Intent;
import android.content.pm.PackageManager;
import android.os.Bundle;
import android.view.KeyEvent;
import android.view.WindowManager;

import com.vantor.lib.VantorHelper;
import com.vantor.lib.VantorSurfaceView;

// The main activity: loads the native core, hands it the APK as the game
// package and the files folder as the writable folder, shows the GL ES 2.0
// view that drives the engine, and offers the static methods that the
// native side looks up on this class.
public class Vantor extends Activity {
    private static Vantor sActivity;
    private static String sVersion = "0.0.0";
    private VantorSurfaceView mView;

    // The channel SDK's plug-in is ready to load.
    public native void nativeInit();

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        // Here rather than when the class loads: the native side looks this
        // class's static methods up, which must work before the library is in.
        System.loadLibrary("vantor");
        sActivity = this;
        sVersion = readVersion();
        VantorHelper.nativeSetPaths(getApplicationInfo().sourceDir, getFilesDir().getAbsolutePath());
        mView = new VantorSurfaceView(this);
        setContentView(mView);
        nativeInit();
    }

    private String readVersion() {
        try {
            String name = getPackageManager().getPackageInfo(getPackageName(), 0).versionName;
            return name != null ? name : "0.0.0";
        } catch (PackageManager.NameNotFoundException e) {
            return "0.0.0";
        }
    }

    @Override
    protected void onPause() {
        super.onPause();
        mView.onPause();
    }

    @Override
    protected void onResume() {
        super.onResume();
        mView.onResume();
    }

    // The back key goes to the game's scripts, which decide whether to leave.
    @Override
    public boolean onKeyDown(int keyCode, KeyEvent event) {
        return mView.forwardKey(keyCode, true) || super.onKeyDown(keyCode, event);
    }

    @Override
    public boolean onKeyUp(int keyCode, KeyEvent event) {
        return mView.forwardKey(keyCode, false) || super.onKeyUp(keyCode, event);
    }

    static Vantor current() {
        return sActivity;
    }

    public static String getVersion() {
        return sVersion;
    }

    public static void EnableAutoLockScreen() {
        setKeepScreenOn(false);
    }

    public static void DisableAutoLockScreen() {
        setKeepScreenOn(true);
    }

    private static void setKeepScreenOn(boolean on) {
        Vantor activity = sActivity;
        if (activity != null) activity.runOnUiThread(new KeepScreenOn(activity, on));
    }

    // Full-screen playback in the video activity, which reports the end.
    public static boolean PlayMovieByFile(String path) {
        Vantor activity = sActivity;
        if (activity == null || path == null) return false;
        Intent intent = new Intent(activity, MediaPlayerActivity.class);
        intent.putExtra(MediaPlayerActivity.EXTRA_PATH, path);
        activity.startActivity(intent);
        return true;
    }

    private static final class KeepScreenOn implements Runnable {
        private final Activity mActivity;
        private final boolean mOn;

        KeepScreenOn(Activity activity, boolean on) {
            mActivity = activity;
            mOn = on;
        }

        @Override
        public void run() {
            if (mOn) {
                mActivity.getWindow().addFlags(WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON);
            } else {
                mActivity.getWindow().clearFlags(WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON);
            }
        }
    }
}

package com.vantor;

// The host's video activity: reports the end of a film to the library.
public class MediaPlayerActivity {
    public native void nativeInit();
}

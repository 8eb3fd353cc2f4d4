package com.vantor;

import android.os.Build;
import android.provider.Settings;
import android.util.Base64;

import java.nio.charset.StandardCharsets;

// Device identity for the native side: the device identifier, device
// information and the report encoding of the analytics report.
public class UDID {
    public static String getUDID() {
        Vantor activity = Vantor.current();
        if (activity == null) return "";
        String id = Settings.Secure.getString(activity.getContentResolver(), Settings.Secure.ANDROID_ID);
        return id != null ? id : "";
    }

    public static String getKYDevInfo() {
        return "model=" + Build.MODEL + "&brand=" + Build.BRAND + "&sdk=" + Build.VERSION.SDK_INT;
    }

    // The report travels as Base64 text; the server side of the analytics
    // service decides any further protection.
    public static String encryptKYData(String text) {
        if (text == null) return "";
        return Base64.encodeToString(text.getBytes(StandardCharsets.UTF_8), Base64.NO_WRAP);
    }

    // Android hides the hardware address from applications since version 6;
    // it answers with this fixed address, as the platform does.
    public static String getLocalMacAddress() {
        return "02:00:00:00:00:00";
    }
}

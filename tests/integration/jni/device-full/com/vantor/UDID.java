package com.vantor;

// The host's device services; the texts carry characters that the native
// side must convert and encode faithfully.
public class UDID {
    public static String getUDID() {
        return "udid-\u00e9-42";
    }

    public static String getKYDevInfo() {
        return "model=Desk top;os=linux";
    }

    public static String encryptKYData(String text) {
        return "<" + text + ">";
    }

    public static String getLocalMacAddress() {
        return "02:00:00:00:00:01";
    }
}

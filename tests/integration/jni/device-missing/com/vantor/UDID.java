package com.vantor;

// A host whose identifier is null and which lacks the other methods.
public class UDID {
    public static String getUDID() {
        return null;
    }
}

package com.vantor;

public class Vantor {
    public static String getVersion() {
        return null;
    }
}

package com.vantor;

public class Vantor {
    public static String getVersion() {
        return "4.5.6-\u00e9";
    }
}

package com.vantor;

public class Vantor {
    public static int getVersion(int unused) {
        return unused;
    }
}

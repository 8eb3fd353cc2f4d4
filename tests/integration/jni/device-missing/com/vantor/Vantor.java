package com.vantor;

// A host without the film method.
public class Vantor {
    public native void nativeInit();
}

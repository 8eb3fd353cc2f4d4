package com.vantor;

// Stands in for the host's main activity class in the JNI tests.
public class Vantor {
  public static String getVersion() {
    return "1.2.3";
  }

  public static String getNothing() {
    return null;
  }

  // Text round trips through native code: echoes the argument in brackets.
  public static String echo(String text) {
    return "[" + text + "]";
  }

  // Lets the test check what Java received, independent of any conversion
  // back to native text.
  public static int codePointCount(String text) {
    return text.codePointCount(0, text.length());
  }

  public static String withNulAndEmoji() {
    return "a\u0000b\uD83D\uDE00\u00E9";
  }

  public static String loneSurrogate() {
    return "x\uD800y";
  }
}

package com.vantor;

// Stands in for the host's main activity class in the auto-lock tests: it
// records which screen-lock methods native code called, in order.
public class Vantor {
  private static final StringBuilder calls = new StringBuilder();

  public static void EnableAutoLockScreen() {
    calls.append("enable;");
  }

  public static void DisableAutoLockScreen() {
    calls.append("disable;");
  }

  // The calls since the last time this was asked.
  public static String takeCalls() {
    String text = calls.toString();
    calls.setLength(0);
    return text;
  }
}

package android.content;

public abstract class Context {
    public abstract ContentResolver getContentResolver();
    public abstract java.io.File getFilesDir();
    public abstract String getPackageName();
    public abstract android.content.pm.PackageManager getPackageManager();
    public abstract android.content.pm.ApplicationInfo getApplicationInfo();
    public abstract void startActivity(Intent intent);
}

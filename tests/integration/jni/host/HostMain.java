import com.vantor.lib.VantorHelper;
import com.vantor.lib.VantorRenderer;

// A stand-in for the device's host application: loads the library, hands it
// the package and writable folders, starts the renderer and draws frames
// until the game exits the process.
public class HostMain {
    public static void main(String[] args) {
        System.load(args[0]);
        VantorHelper.nativeSetPaths(args[1], args[2]);
        VantorRenderer renderer = new VantorRenderer();
        renderer.nativeInit(1334, 750);
        for (int i = 0; i < 100; i++) {
            renderer.nativeRender();
        }
        System.out.println("the game did not exit");
        System.exit(1);
    }
}

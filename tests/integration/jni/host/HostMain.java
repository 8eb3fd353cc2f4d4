import com.vantor.MediaPlayerActivity;
import com.vantor.lib.VantorHelper;
import com.vantor.lib.VantorRenderer;

// A stand-in for the device's host application: loads the library, hands it
// the package and writable folders, starts the renderer and draws frames
// until the game exits the process. With "report-film-end" it also readies
// the channel SDK from a thread of its own before the renderer starts, as
// the main activity may, and reports the end of a film twice from another
// thread after the launch, as a video activity may. With
// "go-on-after-refusal" it goes on when the paths are refused.
public class HostMain {
    public static void main(String[] args) throws Exception {
        System.load(args[0]);
        try {
            VantorHelper.nativeSetPaths(args[1], args[2]);
        } catch (IllegalStateException refused) {
            // A host that goes on regardless: the game must still not start.
            if (!(args.length > 3 && args[3].equals("go-on-after-refusal"))) throw refused;
            System.out.println("refused: " + refused.getMessage());
        }
        boolean device = args.length > 3 && args[3].equals("report-film-end");
        if (device) {
            // The variants' main activity class is not known when this compiles.
            Object activity = Class.forName("com.vantor.Vantor").getDeclaredConstructor().newInstance();
            Thread main = new Thread(() -> {
                try {
                    activity.getClass().getMethod("nativeInit").invoke(activity);
                } catch (ReflectiveOperationException e) {
                    throw new RuntimeException(e);
                }
            });
            main.start();
            main.join();
        }
        VantorRenderer renderer = new VantorRenderer();
        renderer.nativeInit(1334, 750);
        if (device) {
            Thread video = new Thread(() -> {
                MediaPlayerActivity activity = new MediaPlayerActivity();
                activity.nativeInit();
                activity.nativeInit();
            });
            video.start();
            video.join();
        }
        // "input": a finger and keys as the Android host forwards them, by
        // its view's pixels and Android key codes, each between two frames.
        boolean input = args.length > 3 && args[3].equals("input");
        for (int i = 0; i < 100; i++) {
            renderer.nativeRender();
            if (input && i == 2) {
                renderer.nativeTouch(0, 0, 100f, 200f);
                renderer.nativeTouch(1, 0, 160f, 150f);
                renderer.nativeTouch(2, 0, 160f, 150f);
                renderer.nativeTouch(3, 1, 10f, 10f);
                renderer.nativeTouch(7, 2, 10f, 10f);   // no such phase: dropped
            }
            if (input && i == 3) {
                // The surface at half its size: a pixel is a design point now.
                renderer.nativeInit(667, 375);
                renderer.nativeTouch(0, 3, 100f, 200f);
                renderer.nativeTouch(2, 3, 100f, 200f);
            }
            if (input && i == 4) {
                int[] keys = {4, 29, 7, 131, 66, 21, 999};   // back, a, 0, f1, enter, left, unknown
                for (int key : keys) {
                    renderer.nativeKey(key, true);
                    renderer.nativeKey(key, false);
                }
            }
        }
        System.out.println("the game did not exit");
        System.exit(1);
    }
}

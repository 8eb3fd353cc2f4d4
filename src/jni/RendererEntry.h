#pragma once
// What the host's GL renderer calls: on the device through the JNI functions
// of com.vantor.lib.VantorRenderer, on the desktop directly by the vantor
// command. All run on the main (GL) thread.
#include <string>

namespace engine {
class GLView;
}

// Opens the game package and sets the writable folder; false, with the
// reason in *error, when the package cannot be opened or the writable folder
// is not private to the user.
bool HostSetPaths(const std::string& packagePath, const std::string& writablePath, std::string* error = nullptr);
// The renderer's native initialisation: on the first call (no GL view yet)
// makes the view of that frame size (in the caller's current GL context when
// there is one, else off screen), creates the application and launches it;
// a later call with another size gives the view that frame size; nothing
// when HostSetPaths last refused the paths.
void RendererNativeInit(int width, int height);
// The same with a view the host made (a desktop window); the view is used
// only on the first call.
void RendererNativeInitWithView(engine::GLView* view);
// True while the game's entry script failed to load or run at its top level
// on its last run.
bool HostEntryScriptFailed();
// True while the package extraction or an HTTP transfer is under way.
bool HostWorkersBusy();
// Reproducible frames (the desktop host's --wait-idle): the updater's steps
// are done whole, so frame numbers mean the same on a fast machine and a
// slow one. Before the renderer starts.
void HostSetReproducibleFrames(bool on);
// One frame of the engine's main loop.
void RendererDrawFrame(float dt);
void RendererOnPause();
void RendererOnResume();
// A touch of the host's view, in its pixels with the origin top left; phase
// 0 began, 1 moved, 2 ended, 3 cancelled (anything else is dropped).
void RendererTouch(int phase, int id, float x, float y);
// A key of the device by its Android key code (KEYCODE_BACK is the back
// key); codes the engine has no name for are dropped.
void RendererKey(int androidKeyCode, bool pressed);

// What the host's activities call, from any thread: the main activity when it
// is ready for the channel SDK, the video activity when a film has ended.
// The work moves to the main thread when called elsewhere.
void HostChannelSdkInit();
void HostMovieEnded();

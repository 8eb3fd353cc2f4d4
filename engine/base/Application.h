#pragma once
// The application object: receives launch, background and foreground events;
// run() sends the launch event, then the host drives Director::mainLoop.

namespace engine {

class Application {
 public:
  Application();
  virtual ~Application();
  // The live application, or nullptr.
  static Application* getInstance();

  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
  virtual bool isForeground() const = 0;

  // Sends the launch event; returns 0.
  int run();
};

}  // namespace engine

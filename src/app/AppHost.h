#pragma once
// The engine application object of the program: receives the launch,
// background and foreground events, and the director's reset event.
#include "engine/base/Application.h"
#include "engine/scene/Director.h"

class AppHost : public engine::Application, public engine::DirectorListener {
 public:
  AppHost();
  ~AppHost() override;

  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  bool isForeground() const override { return m_foreground; }

  void onDirectorReset() override;

 private:
  bool m_foreground = true;
};

/*
 * Ties the engine's application events to the single GameApp, which it creates, initialises at
 * launch, pauses and resumes, resets with the director and finally deletes.
 */
#include "src/app/AppHost.h"

#include "src/app/GameApp.h"

AppHost::AppHost() {
  if (!GameApp::ms_pInstance) new GameApp();
  m_foreground = true;
}

AppHost::~AppHost() {
  // Another listener set in the meantime keeps its place.
  if (engine::Director::getInstance()->getDirectorListener() == this)
    engine::Director::getInstance()->setDirectorListener(nullptr);
  delete GameApp::ms_pInstance;
  GameApp::ms_pInstance = nullptr;
}

bool AppHost::applicationDidFinishLaunching() {
  engine::Director::getInstance()->setDirectorListener(this);
  GameApp* app = GameApp::ms_pInstance;
  app->Initialize();
  // When no logo script ran, the update script starts at once.
  if (!app->PlaySdkLogo()) app->Update();
  return true;
}

void AppHost::applicationDidEnterBackground() {
  m_foreground = false;
  GameApp::ms_pInstance->Pause(true);
}

void AppHost::applicationWillEnterForeground() {
  m_foreground = true;
  GameApp::ms_pInstance->Pause(false);
}

void AppHost::onDirectorReset() { GameApp::ms_pInstance->Reset(); }

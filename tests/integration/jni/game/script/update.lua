print("version=" .. GameApp_GetVersion())
ExitGame()

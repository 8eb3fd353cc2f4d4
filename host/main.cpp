/*
 * Picks the subcommand named by the first argument, passes the remaining arguments to its run
 * function and returns that function's result as the exit status. A missing or unknown command
 * prints the usage and exits with 2, while asking for help or the version exits with 0.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "host/NewCommand.h"
#include "host/PackCommand.h"
#include "host/PublishCommand.h"
#include "host/RunCommand.h"

namespace {

// Writes to stderr for help requests too, so of the text printed here only the version goes to
// stdout.
void printUsage() {
  std::fprintf(stderr,
               "usage: vantor run PACKAGE [--writable DIR] [--size WxH] [--frames N] [--dt SECONDS]\n"
               "                  [--timeout SECONDS] [--screenshot N:FILE]... [--input FILE]\n"
               "                  [--background FROM:TO]... [--headless] [--watch] [--wait-idle]\n"
               "                  [--stats FILE] [--stop-on-error] [-v]\n"
               "                  (vantor run --help for each option and the exit statuses)\n"
               "       vantor pack GAME_DIR -o PACKAGE.zip [--base-version N] [--pack-version N]\n"
               "       vantor publish -o SERVER_DIR [--base-version N] [--min-base-version N]\n"
               "                      [--first-version N] [--operator NAME] [--web-url URL] [--sign KEY]\n"
               "                      VERSION_DIR...\n"
               "       vantor new NAME   a game folder that runs, with a .luarc.json for the annotations\n"
               "       vantor --version\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    printUsage();
    return 2;
  }
  std::string command = argv[1];
  // argc is at least 2 here, so argv + 2 is at most the end pointer and a bare "vantor run" gives
  // an empty list.
  std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "run") return runRunCommand(args);
  if (command == "pack") return runPackCommand(args);
  if (command == "publish") return runPublishCommand(args);
  if (command == "new") return runNewCommand(args);
  if (command == "--version") {
    std::printf("vantor %s\n", VANTOR_VERSION);
    return 0;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    printUsage();
    return 0;
  }
  std::fprintf(stderr, "vantor: unknown command '%s'\n", command.c_str());
  printUsage();
  return 2;
}

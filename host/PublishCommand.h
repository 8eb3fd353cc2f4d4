#pragma once
// `vantor publish -o SERVER_DIR [options] VERSION_DIR...`: the file-server
// folder that the updater reads, from the full resource folders of
// successive versions (the first is what the package holds):
//   vantor/[OPERATOR/]BASE/version.ver, version_md5.ver
//   vantor/[OPERATOR/]BASE/V/patchlist.ver, patchlist_md5.ver and the files
//   added or changed in version V, for every version after the first.
// Options: --base-version N (1), --min-base-version N (the base version),
// --first-version N (1), --operator NAME, --web-url URL, --sign KEY (an
// Ed25519 private key in PEM: version.ver and every patchlist.ver get a
// ".sig" beside them, which a package holding the public key requires).
#include <string>
#include <vector>

// args are the words after "publish". Returns the exit status: 0 when the
// folder was written, 1 when it could not be written (the previous one then
// stays as it was), 2 for bad arguments or resource folders that cannot be
// published as they are.
int runPublishCommand(const std::vector<std::string>& args);

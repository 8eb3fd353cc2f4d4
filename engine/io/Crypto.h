#pragma once
// Digests, keyed digests and Base64 through OpenSSL's libcrypto, for scripts
// that sign requests or check downloads. Digests come as lower-case hex.
#include <string>

namespace engine {
namespace crypto {

enum class Digest { MD5, SHA1, SHA256 };

// Sets the crypto library up once for the process with its own exit
// clean-up off: at exit, transfers still running on the HTTP worker use it,
// and the process's end frees its memory. Every user of the library calls
// this before its first call into it (the functions here do).
void setUpLibrary();

// "md5", "sha1", "sha256" (any case); false for another name.
bool digestFromName(const std::string& name, Digest* out);

std::string hexDigest(Digest digest, const std::string& data);
// The digest of a regular file's bytes, read in pieces (constant memory);
// false when it is no regular file or cannot be read.
bool hexDigestOfFile(Digest digest, const std::string& path, std::string* hex);
std::string hmacHex(Digest digest, const std::string& key, const std::string& data);

// Standard alphabet with padding, no line breaks.
std::string base64Encode(const std::string& data);
// Accepts the standard alphabet with or without padding, ignoring ASCII
// white space; false for any other character or a bad length.
bool base64Decode(const std::string& text, std::string* out);

}  // namespace crypto
}  // namespace engine

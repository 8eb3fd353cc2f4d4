// The crypto module for scripts, the global table `crypto`: digests of
// texts and files, keyed digests (HMAC) and Base64. Digests are lower-case hex.
#include <string>

#include <lua.hpp>

#include "engine/io/Crypto.h"
#include "engine/io/FileUtils.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using script_args::guarded;

std::string textArg(lua_State* L, int index) {
  size_t length = 0;
  const char* s = script_args::checkText(L, index, &length);
  return std::string(s, length);
}

template <crypto::Digest D>
int crypto_digest(lua_State* L) {
  script_args::pushText(L, crypto::hexDigest(D, textArg(L, 1)));
  return 1;
}

// The digest of a file found through the search paths; nil and a message
// when it cannot be read.
template <crypto::Digest D>
int crypto_digestFile(lua_State* L) {
  const char* name = script_args::checkText(L, 1);
  const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
  std::string hex;
  if (path.empty() || !crypto::hexDigestOfFile(D, path, &hex)) {
    lua_pushnil(L);
    lua_pushfstring(L, "cannot read file '%s'", name);
    return 2;
  }
  script_args::pushText(L, hex);
  return 1;
}

// crypto.hmac(algorithm, key, text): algorithm "md5", "sha1" or "sha256".
int crypto_hmac(lua_State* L) {
  crypto::Digest digest;
  if (!crypto::digestFromName(script_args::checkText(L, 1), &digest))
    return luaL_argerror(L, 1, "\"md5\", \"sha1\" or \"sha256\" expected");
  script_args::pushText(L, crypto::hmacHex(digest, textArg(L, 2), textArg(L, 3)));
  return 1;
}

int crypto_base64Encode(lua_State* L) {
  script_args::pushText(L, crypto::base64Encode(textArg(L, 1)));
  return 1;
}

// nil and a message for text that is not Base64.
int crypto_base64Decode(lua_State* L) {
  std::string out;
  if (!crypto::base64Decode(textArg(L, 1), &out)) {
    lua_pushnil(L);
    lua_pushstring(L, "not Base64");
    return 2;
  }
  script_args::pushText(L, out);
  return 1;
}

}  // namespace

void registerCryptoBindings(lua_State* L) {
  using D = crypto::Digest;
  script_args::registerTable(L, "crypto",
                             {
                                 {"md5", guarded<crypto_digest<D::MD5>>},
                                 {"md5File", guarded<crypto_digestFile<D::MD5>>},
                                 {"sha1", guarded<crypto_digest<D::SHA1>>},
                                 {"sha1File", guarded<crypto_digestFile<D::SHA1>>},
                                 {"sha256", guarded<crypto_digest<D::SHA256>>},
                                 {"sha256File", guarded<crypto_digestFile<D::SHA256>>},
                                 {"hmac", guarded<crypto_hmac>},
                                 {"base64Encode", guarded<crypto_base64Encode>},
                                 {"base64Decode", guarded<crypto_base64Decode>},
                             });
}

}  // namespace engine

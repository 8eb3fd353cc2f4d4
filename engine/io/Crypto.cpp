/*
 * Computes plain and keyed digests as hex and converts Base64 both ways. Hashing and encoding go
 * through OpenSSL, after setUpLibrary has run; decoding is done here without it. Each hashing
 * function maps the enum to an OpenSSL algorithm, has a raw digest written to a stack buffer and
 * turns that into hex. The functions that return bool write their output only on success.
 */
#include "engine/io/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/io/RegularFile.h"

namespace engine {
namespace crypto {

namespace {

const EVP_MD* algorithm(Digest digest) {
  switch (digest) {
    case Digest::MD5:
      return EVP_md5();
    case Digest::SHA1:
      return EVP_sha1();
    case Digest::SHA256:
      return EVP_sha256();
  }
  // Reached only with a value outside the enumerators, since the switch returns for each of them.
  return EVP_sha256();
}

std::string toHex(const unsigned char* bytes, unsigned length) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

struct ContextFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

void setUpLibrary() {
  // The option must be part of libcrypto's first initialization; once another call has set the
  // library up implicitly, its exit handler is already registered.
  static std::once_flag once;
  std::call_once(once, [] { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); });
}

bool digestFromName(const std::string& name, Digest* out) {
  std::string lower;
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can hold.
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (lower == "md5") *out = Digest::MD5;
  else if (lower == "sha1") *out = Digest::SHA1;
  else if (lower == "sha256") *out = Digest::SHA256;
  else return false;
  return true;
}

std::string hexDigest(Digest digest, const std::string& data) {
  setUpLibrary();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(data.data(), data.size(), out, &length, algorithm(digest), nullptr);
  return toHex(out, length);
}

bool hexDigestOfFile(Digest digest, const std::string& path, std::string* hex) {
  setUpLibrary();
  // Only a regular file: a device or a pipe would never end.
  std::unique_ptr<FILE, int (*)(FILE*)> file(openRegularFileStream(path.c_str()), &std::fclose);
  if (!file) return false;
  std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), algorithm(digest), nullptr) != 1) return false;
  unsigned char buffer[64 * 1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) EVP_DigestUpdate(context.get(), buffer, n);
  // fread returns 0 both at the end and on an error, so without this check the digest of a partly
  // read file would be returned as a success.
  if (std::ferror(file.get())) return false;
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(context.get(), out, &length);
  *hex = toHex(out, length);
  return true;
}

std::string hmacHex(Digest digest, const std::string& key, const std::string& data) {
  setUpLibrary();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  HMAC(algorithm(digest), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length);
  return toHex(out, length);
}

std::string base64Encode(const std::string& data) {
  setUpLibrary();
  // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8.
  // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
  std::string out(4 * ((data.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

bool base64Decode(const std::string& text, std::string* out) {
  // Our own strict decoder: OpenSSL's block decoder accepts stray bytes.
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string digits;
  size_t padding = 0;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    if (padding || value(c) < 0) return false;  // data after padding, or not of the alphabet
    digits.push_back(c);
  }
  // A single left-over digit holds 6 bits, too few for a byte. Padding may be missing, but when
  // present it must complete the group of four: QQ and QQ== pass, QQ= fails because 2 + 1 is not a
  // multiple of 4.
  if (padding > 2 || digits.size() % 4 == 1 || (padding && (digits.size() + padding) % 4 != 0)) return false;
  std::string result;
  result.reserve(digits.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : digits) {
    buffer = (buffer << 6) | unsigned(value(c));
    bits += 6;
    // Each digit adds 6 bits, and a byte leaves as soon as 8 are waiting. For QQ (16, 16) the
    // buffer is 1040 with 12 bits; shifting by 4 gives 65, the letter A, and the last 4 bits are
    // dropped.
    if (bits >= 8) {
      bits -= 8;
      result.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  *out = std::move(result);
  return true;
}

}  // namespace crypto
}  // namespace engine

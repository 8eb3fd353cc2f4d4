/*
 * Checks and makes Ed25519 signatures through OpenSSL, carrying them as hexadecimal text.
 * SetPublicKey must succeed before Verify can return true; the object owns that key until it is
 * replaced or cleared. Sign is independent of the object and frees its private key before
 * returning. Both sides must be given the same message bytes, which Message builds from path and
 * content.
 */
#include "src/update/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <vector>

#include "engine/io/Crypto.h"

namespace {

constexpr size_t kSignatureBytes = 64;

EVP_PKEY* asKey(void* key) { return static_cast<EVP_PKEY*>(key); }

// Takes the oldest queued error, then empties the queue so that the rest cannot be reported for a
// later failure.
std::string lastError() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "not an Ed25519 key";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

bool isEd25519(EVP_PKEY* key) { return key && EVP_PKEY_id(key) == EVP_PKEY_ED25519; }

// Strict on purpose of one spelling: upper-case digits and inner white space fail. The length test
// also ensures that text[i + 1] stays inside the trimmed text. On failure out may hold a partial
// result.
bool fromHex(const std::string& text, std::vector<unsigned char>* out) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  if (begin == std::string::npos || end + 1 - begin != 2 * kSignatureBytes) return false;
  out->clear();
  for (size_t i = begin; i <= end; i += 2) {
    auto nibble = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    int high = nibble(text[i]), low = nibble(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return true;
}

}  // namespace

UpdateSignature::~UpdateSignature() { ClearKey(); }

void UpdateSignature::ClearKey() {
  // EVP_PKEY_free accepts null, so clearing twice or without a key does no harm.
  EVP_PKEY_free(asKey(m_key));
  m_key = nullptr;
}

bool UpdateSignature::SetPublicKey(const std::string& pem) {
  ClearKey();
  engine::crypto::setUpLibrary();
  // The BIO reads the caller's bytes in place, so it is freed before pem can go away; the parsed
  // key does not depend on it.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  ERR_clear_error();
  if (!isEd25519(key)) {
    EVP_PKEY_free(key);
    return false;
  }
  // Ownership passes to the object here; ClearKey releases it.
  m_key = key;
  return true;
}

std::string UpdateSignature::Message(const std::string& serverPath, const std::string& content) {
  return serverPath + "\n" + content;
}

bool UpdateSignature::Verify(const std::string& message, const std::string& signatureText) const {
  std::vector<unsigned char> signature;
  if (!m_key || !fromHex(signatureText, &signature)) return false;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // No digest is named because Ed25519 does its own hashing, and it takes the whole message in one
  // call. OpenSSL may return 0 or a negative value on failure, hence the comparison with 1.
  bool valid = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, asKey(m_key)) == 1 &&
               EVP_DigestVerify(context, signature.data(), signature.size(),
                                reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(context);
  ERR_clear_error();
  return valid;
}

std::string UpdateSignature::Sign(const std::string& privatePem, const std::string& message, std::string* error) {
  engine::crypto::setUpLibrary();
  BIO* bio = BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size()));
  EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(bio);
  if (!isEd25519(key)) {
    // The reason must be read before the queue is cleared below. A key that parsed but has another
    // type leaves no error to read, so it gets a fixed text.
    if (error) *error = key ? "not an Ed25519 key" : lastError();
    EVP_PKEY_free(key);
    ERR_clear_error();
    return "";
  }
  unsigned char signature[kSignatureBytes];
  // Holds the buffer's capacity going in and the written size coming out.
  size_t length = sizeof signature;
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool signedOk = context && EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                  EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                                 message.size()) == 1 &&
                  length == kSignatureBytes;
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  if (!signedOk) {
    if (error) *error = lastError();
    return "";
  }
  std::string text;
  char pair[3];
  for (unsigned char byte : signature) {
    // The zero padding keeps two digits per byte, 0x0a as "0a", so the text has the 128 characters
    // that fromHex demands.
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

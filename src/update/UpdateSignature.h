#pragma once
// Ed25519 signatures of the update's list files. A package that carries the
// public key ("update_public_key.pem" at its root) accepts version.ver and
// each patchlist.ver only with a valid signature beside it (".sig": 128
// lower-case hexadecimal characters); without the key nothing is checked and
// the MD5 companions alone guard the lists.
#include <string>

class UpdateSignature {
 public:
  static constexpr const char* kPublicKeyFile = "update_public_key.pem";
  static constexpr const char* kSuffix = ".sig";

  UpdateSignature() = default;
  ~UpdateSignature();
  UpdateSignature(const UpdateSignature&) = delete;
  UpdateSignature& operator=(const UpdateSignature&) = delete;

  // A PEM public key; false (and no key) when it is no Ed25519 key.
  bool SetPublicKey(const std::string& pem);
  void ClearKey();
  bool HasKey() const { return m_key != nullptr; }

  // What is signed: the file's path on the server (from the server root,
  // for example "vantor/1/5/patchlist.ver") and a line end, then its bytes,
  // so a signed file cannot be served in another file's place.
  static std::string Message(const std::string& serverPath, const std::string& content);
  // True only with a key and a signature text (white space around it
  // allowed) that is valid for the message.
  bool Verify(const std::string& message, const std::string& signatureText) const;
  // The signature text of the message under a PEM Ed25519 private key; ""
  // with the reason in *error when the key cannot be used.
  static std::string Sign(const std::string& privatePem, const std::string& message, std::string* error);

 private:
  void* m_key = nullptr;  // EVP_PKEY, kept out of this header
};

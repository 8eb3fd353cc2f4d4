#pragma once
// Digests of the resource update: MD5 as lower-case hexadecimal text (every
// list and resource check compares these texts exactly) and the module's own
// table-driven CRC-32, which is not the usual reflected one and must stay so.
#include <cstdint>
#include <string>

// The RFC 1321 context.
struct MD5_CTX {
  uint32_t state[4];   // A, B, C, D
  uint32_t count[2];   // bits processed, low word first
  unsigned char buffer[64];  // input not yet transformed
};

class CMd5 {
 public:
  // What MDFile gives for a file it cannot open: 32 characters, but not
  // hexadecimal, so it never equals a digest stored in a list file.
  static const char* const kUnreadableFileDigest;

  virtual ~CMd5() = default;

  // The digest of a file read in 1024-byte blocks; a read error ends the
  // input like the end of the file.
  std::string MDFile(const char* path);
  // Writes the 32 hexadecimal characters and a NUL into out (33 bytes).
  void MDBuffer(const void* data, uint32_t length, char* out);

  void MD5Init(MD5_CTX* context);
  void MD5Update(MD5_CTX* context, const unsigned char* input, uint32_t length);
  // Pads, writes the digest and clears the context.
  void MD5Final(unsigned char digest[16], MD5_CTX* context);

  void MD5Transform(uint32_t state[4], const unsigned char block[64]);
  void Encode(unsigned char* output, const uint32_t* input, uint32_t length);
  void Decode(uint32_t* output, const unsigned char* input, uint32_t length);

  // Builds the process-wide table once; safe to call from any thread.
  static void CRC32Init();
  // Register seeded with the first four bytes big-endian and inverted, no
  // trailing zero bytes; fewer than four bytes come back packed, uninverted.
  static uint32_t CRC32Compute(const void* data, int32_t length);
  static uint32_t CRC32Compute(const char* text);
};

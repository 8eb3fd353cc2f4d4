/*
 * Turns files and memory blocks into MD5 text and computes a CRC-32 of its own kind. Both digest
 * entry points run the same sequence on a context: MD5Init, then MD5Update for each piece, then
 * MD5Final, whose 16 bytes become hexadecimal text. The context carries the state, the bit count
 * and a partial block between updates, so input may be cut at any point without changing the
 * result. The CRC half shares nothing with this except the class; it reads a process-wide table
 * that is filled on first use.
 */
#include "src/update/Md5.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/io/RegularFile.h"

const char* const CMd5::kUnreadableFileDigest = "<unreadable file: no md5 digest>";
static_assert(sizeof("<unreadable file: no md5 digest>") == 33, "a digest text has 32 characters");

namespace {

// A multiple of the 64-byte MD5 block, so full pieces are transformed straight from the read
// buffer while no partial block is pending.
constexpr size_t kFileBlockSize = 1024;
constexpr size_t kFileReadBuffer = 64 * 1024;

// One set bit and then zeros. MD5Final takes between 1 and 64 bytes from here, so the array must
// not be shorter.
const unsigned char kPadding[64] = {0x80};

// n must stay within 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t rotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Each step adds the message word and the constant first, which do not wait
// for the previous step, and forms the round function so that the part that
// does not need b starts early: F and I as RFC 1321's values in fewer
// dependent operations, G as the sum of two masks that never share a bit.
inline void FF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac) {
  a += x + ac;
  a += d ^ (b & (c ^ d));
  a = rotateLeft(a, s) + b;
}
inline void GG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac) {
  a += x + ac;
  a += (c & ~d) + (b & d);
  a = rotateLeft(a, s) + b;
}
inline void HH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac) {
  a += x + ac;
  a += b ^ (c ^ d);
  a = rotateLeft(a, s) + b;
}
inline void II(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, int s, uint32_t ac) {
  a += x + ac;
  a += c ^ (b | ~d);
  a = rotateLeft(a, s) + b;
}

// out needs room for 33 bytes, the last for the NUL.
void toHex(const unsigned char digest[16], char* out) {
  static const char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 0x0f];
  }
  out[32] = '\0';
}

// All zeros until CRC32Init has run, so every reader must call that first; afterwards it is not
// written again and needs no lock.
uint32_t g_crcTable[256];
std::once_flag g_crcTableBuilt;

}  // namespace

std::string CMd5::MDFile(const char* path) {
  // Only a regular file: a folder reads as nothing and must not pass for an
  // empty file; a pipe would block.
  const int fd = path ? engine::openRegularFile(path) : -1;
  if (fd < 0) return kUnreadableFileDigest;
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Large reads straight into a fixed buffer, fed to the digest 1024 bytes at a time.
  std::vector<unsigned char> buffer(kFileReadBuffer);
  MD5_CTX context;
  MD5Init(&context);
  for (;;) {
    const ssize_t got = read(fd, buffer.data(), buffer.size());
    // A signal that interrupts the read is no end of input; without the retry the digest would
    // cover just part of the file.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (size_t at = 0; at < size_t(got); at += kFileBlockSize)
      MD5Update(&context, buffer.data() + at, static_cast<uint32_t>(std::min(kFileBlockSize, size_t(got) - at)));
  }
  close(fd);
  unsigned char digest[16];
  MD5Final(digest, &context);
  char text[33];
  toHex(digest, text);
  return text;
}

void CMd5::MDBuffer(const void* data, uint32_t length, char* out) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, static_cast<const unsigned char*>(data), length);
  unsigned char digest[16];
  MD5Final(digest, &context);
  toHex(digest, out);
}

// Must come before the first update of each message. The buffer needs no clearing, because a zero
// count marks all of it as unused.
void CMd5::MD5Init(MD5_CTX* context) {
  context->count[0] = context->count[1] = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

void CMd5::MD5Update(MD5_CTX* context, const unsigned char* input, uint32_t length) {
  // Bytes already waiting in the buffer, taken from the bit count: after 70 bytes the count is
  // 560, 560 >> 3 is 70, and the low six bits give 6.
  uint32_t index = (context->count[0] >> 3) & 0x3f;
  uint32_t bitsLow = length << 3;
  context->count[0] += bitsLow;
  // A sum smaller than what was added has wrapped, which carries one into the high word. The three
  // bits that length << 3 pushes out are added separately: a length of 0x20000000 adds 0 to the
  // low word and 1 to the high one.
  if (context->count[0] < bitsLow) ++context->count[1];
  context->count[1] += length >> 29;

  uint32_t partLength = 64 - index;
  uint32_t i = 0;
  // With 6 bytes waiting and 100 coming in, 58 complete the buffered block, no further whole block
  // fits, and the last 42 are stored at the start of the buffer.
  if (length >= partLength) {
    std::memcpy(&context->buffer[index], input, partLength);
    MD5Transform(context->state, context->buffer);
    for (i = partLength; i + 63 < length; i += 64) MD5Transform(context->state, &input[i]);
    index = 0;
  }
  // The test also keeps memcpy away from a null input when length is 0.
  if (length > i) std::memcpy(&context->buffer[index], &input[i], length - i);
}

void CMd5::MD5Final(unsigned char digest[16], MD5_CTX* context) {
  unsigned char bits[8];
  // The message length has to be saved before padding, because the padding goes through MD5Update
  // and raises the count as well.
  Encode(bits, context->count, 8);
  uint32_t index = (context->count[0] >> 3) & 0x3f;
  // Padding stops 8 bytes short of a block end to leave room for the length. A 3-byte message gets
  // 53 bytes (3 + 53 + 8 = 64); with 60 bytes waiting there is no room left, so 60 more run into a
  // second block (60 + 60 + 8 = 128).
  uint32_t padLength = index < 56 ? 56 - index : 120 - index;
  MD5Update(context, kPadding, padLength);
  MD5Update(context, bits, 8);
  Encode(digest, context->state, 16);
  // The cleared state is not a valid starting state, so the context needs MD5Init before it is
  // used again.
  std::memset(context, 0, sizeof *context);
}

// Mixes exactly 64 bytes into the state. Each step changes its first argument and uses the other
// three, so the argument order rotates from line to line and each step depends on the one before;
// the steps cannot be reordered.
void CMd5::MD5Transform(uint32_t state[4], const unsigned char block[64]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t x[16];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The words are little-endian in the block already.
  std::memcpy(x, block, sizeof x);
#else
  Decode(x, block, 64);
#endif

  FF(a, b, c, d, x[0], 7, 0xd76aa478);
  FF(d, a, b, c, x[1], 12, 0xe8c7b756);
  FF(c, d, a, b, x[2], 17, 0x242070db);
  FF(b, c, d, a, x[3], 22, 0xc1bdceee);
  FF(a, b, c, d, x[4], 7, 0xf57c0faf);
  FF(d, a, b, c, x[5], 12, 0x4787c62a);
  FF(c, d, a, b, x[6], 17, 0xa8304613);
  FF(b, c, d, a, x[7], 22, 0xfd469501);
  FF(a, b, c, d, x[8], 7, 0x698098d8);
  FF(d, a, b, c, x[9], 12, 0x8b44f7af);
  FF(c, d, a, b, x[10], 17, 0xffff5bb1);
  FF(b, c, d, a, x[11], 22, 0x895cd7be);
  FF(a, b, c, d, x[12], 7, 0x6b901122);
  FF(d, a, b, c, x[13], 12, 0xfd987193);
  FF(c, d, a, b, x[14], 17, 0xa679438e);
  FF(b, c, d, a, x[15], 22, 0x49b40821);

  // Round two steps through the words by 5 modulo 16, starting at 1: 1, 6, 11, 0.
  GG(a, b, c, d, x[1], 5, 0xf61e2562);
  GG(d, a, b, c, x[6], 9, 0xc040b340);
  GG(c, d, a, b, x[11], 14, 0x265e5a51);
  GG(b, c, d, a, x[0], 20, 0xe9b6c7aa);
  GG(a, b, c, d, x[5], 5, 0xd62f105d);
  GG(d, a, b, c, x[10], 9, 0x02441453);
  GG(c, d, a, b, x[15], 14, 0xd8a1e681);
  GG(b, c, d, a, x[4], 20, 0xe7d3fbc8);
  GG(a, b, c, d, x[9], 5, 0x21e1cde6);
  GG(d, a, b, c, x[14], 9, 0xc33707d6);
  GG(c, d, a, b, x[3], 14, 0xf4d50d87);
  GG(b, c, d, a, x[8], 20, 0x455a14ed);
  GG(a, b, c, d, x[13], 5, 0xa9e3e905);
  GG(d, a, b, c, x[2], 9, 0xfcefa3f8);
  GG(c, d, a, b, x[7], 14, 0x676f02d9);
  GG(b, c, d, a, x[12], 20, 0x8d2a4c8a);

  // Round three steps by 3 starting at 5: 5, 8, 11, 14, 1.
  HH(a, b, c, d, x[5], 4, 0xfffa3942);
  HH(d, a, b, c, x[8], 11, 0x8771f681);
  HH(c, d, a, b, x[11], 16, 0x6d9d6122);
  HH(b, c, d, a, x[14], 23, 0xfde5380c);
  HH(a, b, c, d, x[1], 4, 0xa4beea44);
  HH(d, a, b, c, x[4], 11, 0x4bdecfa9);
  HH(c, d, a, b, x[7], 16, 0xf6bb4b60);
  HH(b, c, d, a, x[10], 23, 0xbebfbc70);
  HH(a, b, c, d, x[13], 4, 0x289b7ec6);
  HH(d, a, b, c, x[0], 11, 0xeaa127fa);
  HH(c, d, a, b, x[3], 16, 0xd4ef3085);
  HH(b, c, d, a, x[6], 23, 0x04881d05);
  HH(a, b, c, d, x[9], 4, 0xd9d4d039);
  HH(d, a, b, c, x[12], 11, 0xe6db99e5);
  HH(c, d, a, b, x[15], 16, 0x1fa27cf8);
  HH(b, c, d, a, x[2], 23, 0xc4ac5665);

  // Round four steps by 7 starting at 0: 0, 7, 14, 5.
  II(a, b, c, d, x[0], 6, 0xf4292244);
  II(d, a, b, c, x[7], 10, 0x432aff97);
  II(c, d, a, b, x[14], 15, 0xab9423a7);
  II(b, c, d, a, x[5], 21, 0xfc93a039);
  II(a, b, c, d, x[12], 6, 0x655b59c3);
  II(d, a, b, c, x[3], 10, 0x8f0ccc92);
  II(c, d, a, b, x[10], 15, 0xffeff47d);
  II(b, c, d, a, x[1], 21, 0x85845dd1);
  II(a, b, c, d, x[8], 6, 0x6fa87e4f);
  II(d, a, b, c, x[15], 10, 0xfe2ce6e0);
  II(c, d, a, b, x[6], 15, 0xa3014314);
  II(b, c, d, a, x[13], 21, 0x4e0811a1);
  II(a, b, c, d, x[4], 6, 0xf7537e82);
  II(d, a, b, c, x[11], 10, 0xbd3af235);
  II(c, d, a, b, x[2], 15, 0x2ad7d2bb);
  II(b, c, d, a, x[9], 21, 0xeb86d391);

  // The block's result is added to the old state, not stored over it, which chains each block to
  // those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

// length counts output bytes and must be a multiple of four. The low byte goes first on any
// machine: 0x67452301 becomes 01 23 45 67.
void CMd5::Encode(unsigned char* output, const uint32_t* input, uint32_t length) {
  for (uint32_t i = 0, j = 0; j < length; ++i, j += 4) {
    output[j] = static_cast<unsigned char>(input[i]);
    output[j + 1] = static_cast<unsigned char>(input[i] >> 8);
    output[j + 2] = static_cast<unsigned char>(input[i] >> 16);
    output[j + 3] = static_cast<unsigned char>(input[i] >> 24);
  }
}

void CMd5::Decode(uint32_t* output, const unsigned char* input, uint32_t length) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The words are little-endian already.
  std::memcpy(output, input, length);
#else
  for (uint32_t i = 0, j = 0; j < length; ++i, j += 4) {
    output[i] = static_cast<uint32_t>(input[j]) | (static_cast<uint32_t>(input[j + 1]) << 8) |
                (static_cast<uint32_t>(input[j + 2]) << 16) |
                (static_cast<uint32_t>(input[j + 3]) << 24);
  }
#endif
}

void CMd5::CRC32Init() {
  std::call_once(g_crcTableBuilt, [] {
    for (uint32_t i = 0; i < 256; ++i) {
      // The index enters at the top of the register and bits leave from there, highest first.
      // Entry 1 shifts seven times without a carry, then once with it, and so equals the
      // polynomial itself.
      uint32_t remainder = i << 24;
      for (int bit = 0; bit < 8; ++bit) {
        remainder = (remainder & 0x80000000u) ? (remainder << 1) ^ 0x04C11DB7u : remainder << 1;
      }
      g_crcTable[i] = remainder;
    }
  });
}

uint32_t CMd5::CRC32Compute(const void* data, int32_t length) {
  CRC32Init();
  if (length <= 0 || !data) return 0;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  uint32_t reg = 0;
  for (int32_t i = 0; i < 4; ++i) {
    // Missing bytes count as zero: the two bytes 12 34 give 0x12340000.
    reg |= (i < length ? static_cast<uint32_t>(bytes[i]) : 0u) << (24 - 8 * i);
  }
  if (length < 4) return reg;
  reg = ~reg;
  for (int32_t i = 4; i < length; ++i) {
    // The byte leaving at the top selects the table entry while the next input byte enters at the
    // bottom. With exactly four bytes the loop does not run and the two inversions cancel, so 12
    // 34 56 78 gives 0x12345678.
    reg = ((reg << 8) | bytes[i]) ^ g_crcTable[reg >> 24];
  }
  return ~reg;
}

uint32_t CMd5::CRC32Compute(const char* text) {
  if (!text) return CRC32Compute(nullptr, 0);
  size_t length = std::strlen(text);
  // The length parameter is signed, so longer text is cut to INT32_MAX rather than turning
  // negative and yielding 0.
  return CRC32Compute(text, length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length));
}

/*
 * Checks CMd5's digests and its CRC against published values and against independent calculations.
 * The buffer form is tied to known digests first, and the file tests then use it as their
 * reference, so a fault in it would show up in both places. The stepwise form needs MD5Init, any
 * number of MD5Update calls and then MD5Final, on one context. The CRC tests cover packed short
 * inputs directly and compare longer ones with a slow bit-by-bit division written here.
 */
#include "src/update/Md5.h"
#include "tests/unit/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The 33 bytes are 32 hex digits and the NUL that MDBuffer adds; returning out as a std::string
// depends on that NUL.
std::string bufferDigest(const std::string& bytes) {
  char out[33];
  CMd5().MDBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), out);
  return out;
}

struct DigestCase {
  const char* input;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const DigestCase kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, BufferDigestsMatchTheRfc1321Suite) {
  for (const DigestCase& c : kRfc1321Suite) {
    EXPECT_EQ(bufferDigest(c.input), c.digest) << '"' << c.input << '"';
  }
}

TEST(Md5Test, BufferWritesThirtyTwoDigitsAndANul) {
  // The buffer is larger than needed and filled with '#', so the untouched byte at index 33 shows
  // that writing stops at the NUL.
  char out[40];
  std::memset(out, '#', sizeof out);
  CMd5().MDBuffer("abc", 3, out);
  EXPECT_EQ(std::string(out, 32), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(out[32], '\0');
  EXPECT_EQ(out[33], '#');
}

TEST(Md5Test, PiecewiseUpdatesGiveTheOneShotDigest) {
  // A million 'a', the long message of the common test vectors, fed in
  // pieces that fall on and around the 56- and 64-byte block boundaries.
  const std::string million(1000000, 'a');
  // The message is always 1000000 bytes, which is 15625 full blocks, so only the buffering between
  // updates varies. Pieces of 63 leave each block one byte short, and pieces of 65 fill one and
  // carry a byte over.
  const size_t pieceSizes[] = {1, 55, 56, 63, 64, 65, 1000, 4096};
  for (size_t piece : pieceSizes) {
    CMd5 md5;
    MD5_CTX context;
    md5.MD5Init(&context);
    for (size_t at = 0; at < million.size(); at += piece) {
      // The last piece is usually shorter. With pieces of 4096 there are 244 full ones and a last
      // one of 576 bytes.
      size_t n = std::min(piece, million.size() - at);
      md5.MD5Update(&context, reinterpret_cast<const unsigned char*>(million.data()) + at,
                    static_cast<uint32_t>(n));
    }
    unsigned char digest[16];
    md5.MD5Final(digest, &context);
    char text[33];
    // Each call writes two digits and a NUL, and the next call overwrites that NUL. The last one,
    // for i = 15, puts it at text[32], the end of the array.
    for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    EXPECT_STREQ(text, "7707d6ae4e027c70eea2a935c2296f21") << "pieces of " << piece;
  }
}

TEST(Md5Test, FinalClearsTheContext) {
  CMd5 md5;
  MD5_CTX context;
  md5.MD5Init(&context);
  md5.MD5Update(&context, reinterpret_cast<const unsigned char*>("abc"), 3);
  unsigned char digest[16];
  md5.MD5Final(digest, &context);
  // MD5Final must leave no trace of the message or of the running state in the context, so the
  // whole object is compared with a zeroed one.
  const MD5_CTX zero{};
  EXPECT_EQ(std::memcmp(&context, &zero, sizeof context), 0);
}

class Md5FileTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = m_folder.path().string(); }
  // Names come from the number of files written so far (f0, f1 and so on), so one test can write
  // several without overwriting. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  std::string writeFile(const std::string& bytes) {
    std::string path = m_dir + "/f" + std::to_string(m_files.size());
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    m_files.push_back(path);
    return path;
  }

  test_support::TempFolder m_folder{"md5_test"};
  std::string m_dir;
  std::vector<std::string> m_files;
};

TEST_F(Md5FileTest, FileDigestEqualsBufferDigestAcrossBlockBoundaries) {
  // The sizes lie on and next to multiples of 1024, and 4103 is four times 1024 plus 7, so that
  // reading in blocks and the short last read are both exercised.
  const size_t sizes[] = {0, 1, 1023, 1024, 1025, 2048, 4103};
  for (size_t size : sizes) {
    std::string bytes(size, '\0');
    // Since 131 is odd, the pattern goes through all 256 byte values before it repeats (7, 138, 13
    // and so on). It therefore contains NULs, which a reader that treats the file as text would
    // trip over.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xff);
    std::string path = writeFile(bytes);
    EXPECT_EQ(CMd5().MDFile(path.c_str()), bufferDigest(bytes)) << size << " bytes";
  }
}

TEST_F(Md5FileTest, EmptyFileHasTheDigestOfNoInput) {
  std::string path = writeFile("");
  EXPECT_EQ(CMd5().MDFile(path.c_str()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST_F(Md5FileTest, UnreadableFileNeverMatchesADigest) {
  const std::string missing = m_dir + "/missing";
  // A file that does not exist, a directory and a null path. The answer keeps a digest's length of
  // 32 but contains a character that is not a lowercase hex digit, so comparing it with a real
  // digest fails.
  const char* paths[] = {missing.c_str(), m_dir.c_str(), nullptr};
  for (const char* path : paths) {
    std::string digest = CMd5().MDFile(path);
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_NE(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
  }
}

// Remainder of the message, its first four bytes inverted, modulo the
// polynomial, by plain long division one bit at a time.
uint32_t crcByLongDivision(const std::string& bytes) {
  uint32_t reg = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    // Inverting the first 32 bits of the message has the same effect as starting the register with
    // all ones.
    if (i < 4) byte = static_cast<unsigned char>(~byte);
    for (int bit = 7; bit >= 0; --bit) {
      // The top bit has to be read before the shift loses it; it decides whether the polynomial is
      // subtracted. For "ABCD" the register has only just filled after 32 shifts, nothing is
      // subtracted, and the final inversion gives back 0x41424344.
      bool out = reg & 0x80000000u;
      reg = (reg << 1) | ((byte >> bit) & 1u);
      if (out) reg ^= 0x04C11DB7u;
    }
  }
  return ~reg;
}

// Up to four bytes are placed from the top byte down and the rest is zero, so "A" gives
// 0x41000000. The 0xff 0x80 case shows that bytes above 0x7f are not sign-extended. The
// long-division helper does not pack inputs of under four bytes this way, so it is not used here.
TEST(Crc32Test, ShortInputsArePackedWithoutInversion) {
  struct Case {
    std::string bytes;
    uint32_t crc;
  } cases[] = {
      {"", 0u},
      {"A", 0x41000000u},
      {"AB", 0x41420000u},
      {"ABC", 0x41424300u},
      {"ABCD", 0x41424344u},
      {std::string("\xff\x80", 2), 0xff800000u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMd5::CRC32Compute(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.crc)
        << '"' << c.bytes << '"';
  }
}

TEST(Crc32Test, FourZeroBytesMoreGiveTheCatalogueBzip2Check) {
  // Without trailing zeros this CRC stops 32 bits short of CRC-32/BZIP2;
  // appending them completes it, so the catalogue's check value applies.
  const std::string message("123456789\0\0\0\0", 13);
  // The length is passed explicitly, since the form that takes only text would stop at the first
  // zero byte and miss the four that matter.
  EXPECT_EQ(CMd5::CRC32Compute(message.data(), 13), 0xFC891918u);
}

TEST(Crc32Test, LongerInputsMatchLongDivision) {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(255 - (i * 37) % 256));
  // Five is the first length past the packed case, where the division really begins.
  const size_t lengths[] = {5, 8, 64, 255, 300};
  for (size_t length : lengths) {
    std::string prefix = bytes.substr(0, length);
    EXPECT_EQ(CMd5::CRC32Compute(prefix.data(), static_cast<int32_t>(length)),
              crcByLongDivision(prefix))
        << length << " bytes";
  }
}

TEST(Crc32Test, TextStopsAtTheNulAndNegativeLengthIsEmpty) {
  // Without a length the text ends at the first NUL, so "CD" does not count and the result is that
  // of "AB".
  EXPECT_EQ(CMd5::CRC32Compute("AB\0CD"), 0x41420000u);
  EXPECT_EQ(CMd5::CRC32Compute("123456789"), CMd5::CRC32Compute("123456789", 9));
  EXPECT_EQ(CMd5::CRC32Compute(""), 0u);
  EXPECT_EQ(CMd5::CRC32Compute("ABCD", -1), 0u);
}

}  // namespace

#pragma once
// A fixed random sequence read from a table file (32-bit little-endian
// integers, no header), handed out in order from a seedable position, so a
// script replays the same values on every device.
#include <cstddef>
#include <cstdint>
#include <memory>

class CRandomTable {
 public:
  static CRandomTable* ms_pInstance;

  // Created on first use; it lives for the whole process (a reload of the
  // script state keeps the table and its position).
  static CRandomTable* getInstance();
  static void destroyInstance();

  CRandomTable() = default;

  // Resolves `path` through the resource search paths. A missing file or a
  // length that is not a multiple of 4 changes nothing and gives false.
  bool LoadFromeFile(const char* path);
  // The same for the bytes of a table file.
  bool LoadFromBytes(const unsigned char* data, size_t size);

  // The next value is the entry after `seed` (a negative seed counts from the end).
  void SetRandomSeed(int32_t seed) { m_nLastIndex = seed; }
  // The next entry, wrapping to entry 0 after the last; 0 without a table.
  int32_t Random();

  int32_t GetLastValue() const { return m_nLastValue; }
  int32_t GetCount() const { return m_nCount; }

 private:
  std::unique_ptr<int32_t[]> m_pTable;
  int32_t m_nCount = 0;
  int32_t m_nLastIndex = 0;
  int32_t m_nLastValue = 0;
};

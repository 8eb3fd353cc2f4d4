/*
 * Loads a table of 32-bit integers and steps through it as a repeatable sequence. LoadFromeFile()
 * resolves and reads the file, LoadFromBytes() decodes it, and Random() advances the position that
 * the seed set. Loading does not reset that position.
 */
#include "src/script/RandomTable.h"

#include <limits>
#include <string>

#include "engine/io/FileUtils.h"

CRandomTable* CRandomTable::ms_pInstance = nullptr;

CRandomTable* CRandomTable::getInstance() {
  if (!ms_pInstance) ms_pInstance = new CRandomTable();
  return ms_pInstance;
}

void CRandomTable::destroyInstance() {
  delete ms_pInstance;
  ms_pInstance = nullptr;
}

bool CRandomTable::LoadFromeFile(const char* path) {
  if (!path || !*path) return false;
  engine::FileUtils* files = engine::FileUtils::getInstance();
  std::string fullPath = files->fullPathForFilename(path);
  std::string bytes;
  if (fullPath.empty() || !files->getContents(fullPath, true, &bytes)) return false;
  return LoadFromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool CRandomTable::LoadFromBytes(const unsigned char* data, size_t size) {
  // The count is kept in an int32_t, which bounds the size. Size 0 is accepted and installs an
  // empty table.
  if (size % 4 != 0 || size / 4 > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  if (!data && size) return false;
  const size_t count = size / 4;
  // Filled apart from the current table, which is replaced only once decoding is done.
  std::unique_ptr<int32_t[]> table(new int32_t[count]);
  // Assembled byte by byte: the files are little-endian whatever the host is.
  for (size_t k = 0; k < count; ++k) {
    const unsigned char* p = data + 4 * k;
    // The bytes 01 02 00 00 give 513, and FF FF FF FF gives -1.
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    table[k] = static_cast<int32_t>(v);
  }
  m_pTable = std::move(table);
  m_nCount = static_cast<int32_t>(count);
  return true;
}

int32_t CRandomTable::Random() {
  if (m_nCount < 1 || !m_pTable) return 0;
  // In 64 bits: the seed may be INT32_MAX.
  int64_t next = (static_cast<int64_t>(m_nLastIndex) + 1) % m_nCount;
  // The C++ remainder keeps the sign: with 5 entries, seed -3 gives -2 and so entry 3, while seed
  // -1 gives entry 0.
  if (next < 0) next += m_nCount;
  m_nLastIndex = static_cast<int32_t>(next);
  m_nLastValue = m_pTable[next];
  return m_nLastValue;
}

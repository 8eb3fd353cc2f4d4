#include "src/update/VersionUpdateList.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <utility>

#include "engine/io/FileUtils.h"
#include "src/update/Md5.h"
#include "src/util/PriorityLogAssert.h"

namespace {

constexpr size_t kMaxReadLine = 1023;
constexpr size_t kWriteLineBuffer = 512;

bool readWholeFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A cursor over one line with the scanf-like reads the list formats use,
// without reading past the line's end.
class LineReader {
 public:
  LineReader(const std::string& text, size_t begin, size_t end) : m_text(text), m_pos(begin), m_end(end) {}

  void skipSpace() {
    while (m_pos < m_end && isSpace(m_text[m_pos])) ++m_pos;
  }
  bool readChar(char* out) {
    skipSpace();
    if (m_pos >= m_end) return false;
    *out = m_text[m_pos++];
    return true;
  }
  // Optional sign and at least one digit; false on overflow of [min, max].
  bool readInteger(int64_t min, int64_t max, int64_t* out) {
    skipSpace();
    size_t pos = m_pos;
    bool negative = false;
    if (pos < m_end && (m_text[pos] == '-' || m_text[pos] == '+')) negative = m_text[pos++] == '-';
    size_t digits = pos;
    // Accumulated as a negative number so that the minimum itself fits.
    int64_t value = 0;
    const int64_t limit = std::numeric_limits<int64_t>::min();
    while (pos < m_end && m_text[pos] >= '0' && m_text[pos] <= '9') {
      int digit = m_text[pos++] - '0';
      if (value < (limit + digit) / 10) return false;
      value = value * 10 - digit;
    }
    if (pos == digits) return false;
    if (!negative) {
      if (value == limit) return false;
      value = -value;
    }
    if (value < min || value > max) return false;
    *out = value;
    m_pos = pos;
    return true;
  }
  bool readWord(std::string* out) {
    skipSpace();
    size_t start = m_pos;
    while (m_pos < m_end && !isSpace(m_text[m_pos])) ++m_pos;
    if (m_pos == start) return false;
    out->assign(m_text, start, m_pos - start);
    return true;
  }

 private:
  const std::string& m_text;
  size_t m_pos;
  size_t m_end;
};

std::string firstWordOfFile(const std::string& path) {
  std::string content;
  if (!readWholeFile(path, &content)) return {};
  std::string word;
  LineReader(content, 0, content.size()).readWord(&word);
  return word;
}

}  // namespace

bool GetDownloaded(char flag) { return flag == 'O'; }

char ConvertDownloadedFlag(bool done) { return done ? 'O' : 'X'; }

FileUpdateType GetFileUpdateType(char flag) {
  switch (flag) {
    case '*':
      return FileModify;
    case '+':
      return FileAdd;
    case '-':
      return FileDelete;
    default:
      return FileUnknown;
  }
}

char ConvertFileUpdateTypeFlag(FileUpdateType type) {
  switch (type) {
    case FileDelete:
      return '-';
    case FileModify:
      return '*';
    case FileAdd:
      return '+';
    default:
      cPriorityLogAssert::PreSetting(__FUNCTION__, __LINE__, 3, false);
      cPriorityLogAssert::AssertLog(false, "ERROR FileUpdateType, %d", static_cast<int>(type));
      return 0;
  }
}

bool IsSafeListPath(const std::string& path) {
  if (path.empty() || path.size() > kMaxListPathLength || path.front() == '/') return false;
  if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (path.compare(start, slash - start, "..") == 0) return false;
    start = slash + 1;
  }
  return true;
}

bool CompanionMatches(const std::string& listPath, const std::string& companionPath) {
  std::string stored = firstWordOfFile(companionPath);
  return !stored.empty() && stored == CMd5().MDFile(listPath.c_str());
}

VersionUpdateList::VersionUpdateList(std::string list, std::string md5)
    : listPath(std::move(list)), md5Path(std::move(md5)) {}

bool VersionUpdateList::Load() {
  std::string content;
  if (!readWholeFile(listPath, &content)) return false;

  size_t lineEnd = content.find('\n');
  if (lineEnd == std::string::npos) lineEnd = content.size();
  if (lineEnd > kMaxReadLine) return false;
  int64_t header = 0;
  if (!LineReader(content, 0, lineEnd).readInteger(INT32_MIN, INT32_MAX, &header)) return false;
  version = static_cast<int32_t>(header);

  size_t start = lineEnd + 1;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    size_t next = end + 1;
    if (end == start) {
      start = next;
      continue;
    }
    if (end - start > kMaxReadLine) return false;

    LineReader reader(content, start, end);
    char doneFlag = 0, typeFlag = 0;
    int64_t fileVersion = 0, size = 0;
    std::string md5;
    if (!reader.readChar(&doneFlag) || !reader.readChar(&typeFlag) ||
        !reader.readInteger(INT32_MIN, INT32_MAX, &fileVersion) ||
        !reader.readInteger(INT64_MIN, INT64_MAX, &size) || !reader.readWord(&md5))
      return false;
    if (fileVersion > version) return false;

    size_t lastTab = content.rfind('\t', end - 1);
    if (lastTab == std::string::npos || lastTab < start) return false;
    std::string path = content.substr(lastTab + 1, end - lastTab - 1);
    if (!IsSafeListPath(path)) return false;

    FileUpdateInfo& info = files[path];
    info.updateType = GetFileUpdateType(typeFlag);
    info.fileVersion = static_cast<int32_t>(fileVersion);
    info.md5 = md5;
    info.done = GetDownloaded(doneFlag);
    info.size = size;
    start = next;
  }
  loaded = true;
  return true;
}

bool VersionUpdateList::SaveToFile() {
  std::string content = std::to_string(version) + "\n";
  char line[kWriteLineBuffer];
  for (const auto& [path, info] : files) {
    // Entries of an unknown type have no flag character; they are neither
    // fetched nor deleted, so leaving them out loses nothing.
    if (info.updateType != FileDelete && info.updateType != FileModify && info.updateType != FileAdd) continue;
    int length = std::snprintf(line, sizeof line, "%c\t%c\t%d\t%" PRId64 "\t%s\t%s", ConvertDownloadedFlag(info.done),
                               ConvertFileUpdateTypeFlag(info.updateType), info.fileVersion, info.size,
                               info.md5.c_str(), path.c_str());
    // Paths are bounded when read, so a line never needs cutting; one that
    // would is left out rather than written under a wrong name.
    if (length < 0 || static_cast<size_t>(length) >= sizeof line) continue;
    content.append(line, static_cast<size_t>(length));
    content += '\n';
  }

  engine::FileUtils* fileUtils = engine::FileUtils::getInstance();
  if (!fileUtils->writeStringToFile(content, listPath)) return false;
  char digest[33];
  CMd5().MDBuffer(content.data(), static_cast<uint32_t>(content.size()), digest);
  fileUtils->writeStringToFile(std::string(digest, 32), md5Path);
  return true;
}

void VersionUpdateList::Clean() {
  version = -1;
  files.clear();
  SaveToFile();
}

bool VersionUpdateList::SelfFileIntegrityTesting() const { return CompanionMatches(listPath, md5Path); }

bool VersionUpdateList::IsUpdateCompleted() const {
  for (const auto& entry : files)
    if (!entry.second.done) return false;
  return true;
}

VersionPatchList::VersionPatchList(std::string list, std::string md5, int32_t listVersion)
    : listPath(std::move(list)), md5Path(std::move(md5)), version(listVersion) {}

bool VersionPatchList::Load() {
  std::string content;
  if (!readWholeFile(listPath, &content)) return false;
  size_t lineEnd = content.find('\n');
  if (lineEnd == std::string::npos) lineEnd = content.size();

  size_t start = 0;
  while (start < lineEnd) {
    size_t bar = content.find('|', start);
    if (bar == std::string::npos || bar > lineEnd) break;  // text after the last '|'
    size_t length = bar - start;
    if (length > 2 && content[start + 2] == 'f') {
      size_t space = length > 37 ? content.find(' ', start + 37) : std::string::npos;
      if (space == std::string::npos || space >= bar) return false;
      int64_t size = 0;
      if (!LineReader(content, start + 37, space).readInteger(INT64_MIN, INT64_MAX, &size)) size = 0;
      std::string path = content.substr(space + 1, bar - space - 1);
      if (!IsSafeListPath(path)) return false;
      PatchInfo& info = patches[path];
      info.updateType = GetFileUpdateType(content[start]);
      info.md5 = content.substr(start + 4, 32);
      info.size = size;
    }
    start = bar + 1;
  }
  return true;
}

bool VersionPatchList::CheckMd5() const { return CompanionMatches(listPath, md5Path); }

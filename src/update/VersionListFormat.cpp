// The reading side of the list formats; it depends on nothing else, so the
// parsers can be fuzzed on their own.
#include "src/update/VersionUpdateList.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr size_t kMaxReadLine = 1023;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A cursor over one line with the scanf-like reads the list formats use,
// without reading past the line's end.
class LineReader {
 public:
  LineReader(std::string_view text, size_t begin, size_t end) : m_text(text), m_pos(begin), m_end(end) {}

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
  std::string_view m_text;
  size_t m_pos;
  size_t m_end;
};

}  // namespace

bool GetDownloaded(char flag) { return flag == 'O'; }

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

namespace {

// The update and the package extraction keep their own files in the cache
// folder, and patch lists in numbered folders beside the resources; a
// listed resource of such a name, at any depth, would overwrite one of them
// or turn its place into a folder; the folder of partial downloads likewise.
bool isOwnName(std::string_view segment) {
  for (std::string_view own : {"VersionUpdateList.ver", "VersionUpdateList_md5.ver", "version.ver", "version_md5.ver",
                               "check.ver", "patchlist.ver", "patchlist_md5.ver", "version.ver.sig",
                               "patchlist.ver.sig", kPartialFolderName})
    if (segment == own) return true;
  return false;
}

}  // namespace

bool IsSafeListPath(const std::string& path) {
  if (path.empty() || path.size() > kMaxListPathLength || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  std::string_view rest(path);
  for (;;) {
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment == "." || segment == ".." || isOwnName(segment)) return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

bool VersionUpdateList::ParseText(std::string_view content) {
  size_t lineEnd = content.find('\n');
  if (lineEnd == std::string_view::npos) lineEnd = content.size();
  if (lineEnd > kMaxReadLine) return false;
  int64_t header = 0;
  if (!LineReader(content, 0, lineEnd).readInteger(INT32_MIN, INT32_MAX, &header)) return false;
  version = static_cast<int32_t>(header);

  size_t start = lineEnd + 1;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) end = content.size();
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
    if (lastTab == std::string_view::npos || lastTab < start) return false;
    std::string path(content.substr(lastTab + 1, end - lastTab - 1));
    if (!IsSafeListPath(path)) return false;

    FileUpdateInfo& info = files[path];
    info.updateType = GetFileUpdateType(typeFlag);
    info.fileVersion = static_cast<int32_t>(fileVersion);
    info.md5 = std::move(md5);
    info.done = GetDownloaded(doneFlag);
    info.size = size;
    start = next;
  }
  loaded = true;
  return true;
}

bool VersionPatchList::ParseText(std::string_view content) {
  size_t lineEnd = content.find('\n');
  if (lineEnd == std::string_view::npos) lineEnd = content.size();

  size_t start = 0;
  while (start < lineEnd) {
    size_t bar = content.find('|', start);
    if (bar == std::string_view::npos || bar > lineEnd) break;  // text after the last '|'
    size_t length = bar - start;
    if (length > 2 && content[start + 2] == 'f') {
      // A file that the list names but says nothing sound about would be
      // left out while the version counts as installed.
      const FileUpdateType type = GetFileUpdateType(content[start]);
      if (type == FileUnknown) return false;
      size_t space = length > 37 ? content.find(' ', start + 37) : std::string_view::npos;
      if (space == std::string_view::npos || space >= bar) return false;
      int64_t size = 0;
      if (!LineReader(content, start + 37, space).readInteger(INT64_MIN, INT64_MAX, &size)) size = 0;
      if (size < 0 || size > maxSize) return false;
      std::string path(content.substr(space + 1, bar - space - 1));
      if (!IsSafeListPath(path)) return false;
      if (patches.size() >= maxEntries && !patches.count(path)) return false;
      PatchInfo& info = patches[path];
      info.updateType = type;
      info.md5 = std::string(content.substr(start + 4, 32));
      info.size = size;
    }
    start = bar + 1;
  }
  return true;
}


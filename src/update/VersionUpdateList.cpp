#include "src/update/VersionUpdateList.h"

#include <cinttypes>
#include <cstdio>

#include "engine/io/FileUtils.h"
#include "src/update/Md5.h"
#include "src/util/PriorityLogAssert.h"

namespace {

constexpr size_t kWriteLineBuffer = 512;
// Far beyond any list the bounds of a run let through.
constexpr size_t kMaxListFileBytes = size_t{64} << 20;

// A folder, a FIFO or a read error is a list that cannot be read.
bool readWholeFile(const std::string& path, std::string* out) {
  return engine::readRegularFile(path, out, kMaxListFileBytes);
}

std::string firstWordOfFile(const std::string& path) {
  std::string content;
  if (!readWholeFile(path, &content)) return {};
  size_t begin = content.find_first_not_of(" \t\n\v\f\r");
  if (begin == std::string::npos) return {};
  size_t end = content.find_first_of(" \t\n\v\f\r", begin);
  return content.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

char ConvertDownloadedFlag(bool done) { return done ? 'O' : 'X'; }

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

bool CompanionMatches(const std::string& listPath, const std::string& companionPath) {
  std::string stored = firstWordOfFile(companionPath);
  return !stored.empty() && stored == CMd5().MDFile(listPath.c_str());
}

bool VersionUpdateList::Load() {
  std::string content;
  return readWholeFile(listPath, &content) && ParseText(content);
}

bool VersionUpdateList::SaveToFile() {
  ListSave save;
  save.Start(*this);
  bool written = false;
  while (!save.Continue(*this, ListSave::Clock::time_point::max(), &written)) {
  }
  return written;
}

void ListSave::Start(const VersionUpdateList& list) {
  m_content = std::to_string(list.version) + "\n";
  m_next.clear();
  m_digest.clear();
  m_running = true;
  m_lined = false;
}

bool ListSave::Continue(const VersionUpdateList& list, Clock::time_point deadline, bool* written) {
  if (!m_lined) {
    char line[kWriteLineBuffer];
    bool made = false;
    for (auto it = list.files.lower_bound(m_next); it != list.files.end(); ++it) {
      if (made && Clock::now() >= deadline) {
        m_next = it->first;
        return false;
      }
      made = true;
      const auto& [path, info] = *it;
      // Entries of an unknown type have no flag character; they are neither
      // fetched nor deleted, so leaving them out loses nothing.
      if (info.updateType != FileDelete && info.updateType != FileModify && info.updateType != FileAdd) continue;
      int length = std::snprintf(line, sizeof line, "%c\t%c\t%d\t%" PRId64 "\t%s\t%s", ConvertDownloadedFlag(info.done),
                                 ConvertFileUpdateTypeFlag(info.updateType), info.fileVersion, info.size,
                                 info.md5.c_str(), path.c_str());
      // Paths are bounded when read, so a line never needs cutting; one that
      // would is left out rather than written under a wrong name.
      if (length < 0 || static_cast<size_t>(length) >= sizeof line) continue;
      m_content.append(line, static_cast<size_t>(length));
      m_content += '\n';
    }
    m_lined = true;
    // The digest and the writing take steps of their own when the clock says so.
    if (made && Clock::now() >= deadline) return false;
  }
  if (m_digest.empty()) {
    char digest[33];
    CMd5().MDBuffer(m_content.data(), static_cast<uint32_t>(m_content.size()), digest);
    m_digest.assign(digest, 32);
    if (Clock::now() >= deadline) return false;
  }
  m_running = false;
  engine::FileUtils* fileUtils = engine::FileUtils::getInstance();
  *written = fileUtils->writeStringToFile(m_content, list.listPath);
  if (*written) fileUtils->writeStringToFile(m_digest, list.md5Path);
  std::string().swap(m_content);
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

bool VersionPatchList::Load() {
  std::string content;
  return ReadFile(&content) && ParseText(content);
}

bool VersionPatchList::ReadFile(std::string* content) const { return readWholeFile(listPath, content); }

bool VersionPatchList::CheckMd5() const { return CompanionMatches(listPath, md5Path); }

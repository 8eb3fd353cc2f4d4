#include "src/platform/KYReport.h"

#include "src/platform/DeviceServices.h"
#include "src/platform/PlatformConfig.h"

namespace {
constexpr size_t kMaxReportChars = 1203;
}

std::string BuildKYReport(const std::string& appId, const std::string& serverId, const std::string& fields) {
  std::string report = "programme=mirso&appid=" + appId + "&channel=" + serverId + "&" + fields;
  if (report.size() > kMaxReportChars) report.resize(kMaxReportChars);
  return report;
}

std::string EncodeKYInfo(const std::string& serverId, const std::string& fields) {
  if (!CUDID::ms_pInstance) return "";
  std::string appId = PlatformConfig::load().get(PlatformConfig::kAnalyticsAppId);
  std::string report = BuildKYReport(appId, serverId, fields);
  return UrlEncodeReport(CUDID::ms_pInstance->GetKYEntryData(report));
}

std::string UrlEncodeReport(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

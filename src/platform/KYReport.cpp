/*
 * Joins the report text, has the host encrypt it and URL-encodes the outcome. The length limit
 * applies to the plain text, before both steps.
 */
#include "src/platform/KYReport.h"

#include "src/platform/DeviceServices.h"
#include "src/platform/PlatformConfig.h"
#include "src/util/StringTool.h"

namespace {
constexpr size_t kMaxReportChars = 1203;
}

std::string BuildKYReport(const std::string& appId, const std::string& serverId, const std::string& fields) {
  std::string report = "programme=mirso&appid=" + appId + "&channel=" + serverId + "&" + fields;
  // The cut counts bytes and takes them from the end: a report of 1300 loses its last 97.
  if (report.size() > kMaxReportChars) report.resize(kMaxReportChars);
  return report;
}

std::string EncodeKYInfo(const std::string& serverId, const std::string& fields) {
  if (!CUDID::ms_pInstance) return "";
  std::string appId = PlatformConfig::load().get(PlatformConfig::kAnalyticsAppId);
  std::string report = BuildKYReport(appId, serverId, fields);
  return StringTool::UrlEncode(CUDID::ms_pInstance->GetKYEntryData(report));
}

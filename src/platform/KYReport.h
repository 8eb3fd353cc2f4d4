#pragma once
// The analytics device report: a query text naming the game, its analytics
// application id and server, encrypted by the host and URL-encoded for
// sending.
#include <string>

// "programme=mirso&appid=<appId>&channel=<serverId>&<fields>", cut to 1203
// characters.
std::string BuildKYReport(const std::string& appId, const std::string& serverId, const std::string& fields);

// The report with the analytics id of the platform configuration,
// encrypted by the host and URL-encoded; "" without the host's encryption.
std::string EncodeKYInfo(const std::string& serverId, const std::string& fields);


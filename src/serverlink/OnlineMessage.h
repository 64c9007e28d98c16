#pragma once
// The online punch message to the Master server.
#include <string>
#include <string_view>

#include "serverlink/HttpClient.h"
#include "serverlink/MacAddress.h"

struct GlobalVar;

// Every byte but A-Z a-z 0-9 - . _ ~ as %XX with upper-case hex digits.
std::string PercentEncode(std::string_view value);

// The OnlineMessage template with, in this order, $trsn$, $id$, $mac$,
// $date$, $time$ and $archivio$ replaced at every occurrence, letter case
// ignored. $date$ and $time$ become empty text. The values are
// percent-encoded, so that a "&", "#" or blank in them cannot change the
// request; the server decodes them back.
std::string ExpandOnlineMessage(std::string_view OnlineMessage, std::string_view trsn, std::string_view id,
                                std::string_view mac, std::string_view archivio);

// Master + "/" + the template expanded for one punch record, with Seriale,
// Database and the MAC address read now from `sysfsRoot`.
std::string OnlineMessageUrl(const GlobalVar& g, std::string_view trsn, const std::string& sysfsRoot = kSysClassNet);

// Sends the punch record and returns the reply (see HttpClient::HttpGetText);
// a failed request throws HttpError.
std::string SendOnlineMessage(const std::string& trsn, const GlobalVar& g, HttpClient& http,
                              const std::string& sysfsRoot = kSysClassNet);

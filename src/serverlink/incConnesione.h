#pragma once
// The online punch message to the Master server, and the terminal's MAC address.
#include <string>
#include <string_view>

#include "serverlink/untHTTP.h"

struct GlobalVar;

inline constexpr char kSysClassNet[] = "/sys/class/net";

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

// The hardware address of the terminal's network adapter, as six upper-case
// hex byte pairs joined by "-" (00-1A-2B-3C-4D-5E); "mac not found" when
// there is none. Only interfaces that are not a loopback (type 772 or the
// IFF_LOOPBACK flag) and have a non-zero 6-byte address count. The first, in
// ifindex order, that is a real adapter (a "device" link) with a permanent
// address (addr_assign_type 0) is taken; when there is none, the first of
// the others in ifindex order (virtual interfaces often get a random address
// at every boot, which would change the terminal's identity). Interfaces
// whose ifindex or address cannot be read are passed over. Read afresh each
// call.
std::string GetMacAddress(const std::string& sysfsRoot = kSysClassNet);

#pragma once
// The terminal's MAC address, read from sysfs.
#include <string>

inline constexpr char kSysClassNet[] = "/sys/class/net";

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

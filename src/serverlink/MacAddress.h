#pragma once
// The terminal's MAC address, read from sysfs.
#include "common/UniqueFd.h"

#include <memory>
#include <mutex>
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
// whose ifindex or address cannot be read are passed over.
// For the system's own tree (kSysClassNet) the answer is kept until the
// kernel reports a change of the links (KernelLinkChanges), so a changed
// adapter shows at the next call; any other tree is read afresh each call.
// Safe to call from several threads.
std::string GetMacAddress(const std::string& sysfsRoot = kSysClassNet);

// The same answer, read from the tree now.
std::string ReadMacAddress(const std::string& sysfsRoot);

// Tells whether the network links may have changed.
class LinkChanges {
public:
    virtual ~LinkChanges() = default;
    // True at the first call, and afterwards when a link may have been added,
    // removed or renamed, or changed its address or flags, since the last
    // call; also whenever that cannot be told.
    virtual bool Changed() = 0;
};

// The kernel's reports: a netlink route socket that receives every change of
// a link (RTMGRP_LINK). A socket that cannot be opened, or reports lost
// because they overflowed its buffer, count as a change.
class KernelLinkChanges final : public LinkChanges {
public:
    KernelLinkChanges();
    bool Changed() override;

private:
    UniqueFd socket_;
    bool first_ = true;
};

// ReadMacAddress's answer for one tree, read again only when `changes` says
// the links may have changed. Safe to call from several threads.
class MacAddressCache {
public:
    MacAddressCache(std::string sysfsRoot, std::unique_ptr<LinkChanges> changes);
    std::string Get();

private:
    std::mutex mutex_;
    const std::string root_;
    std::unique_ptr<LinkChanges> changes_;
    std::string answer_;
};

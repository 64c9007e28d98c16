/*
 * Tests GetMacAddress on fake interface trees written by MakeSysfs, MacAddressCache together with
 * a scripted LinkChanges, and KernelLinkChanges inside a network namespace of its own. The
 * expected address is in upper-case hex pairs joined by hyphens, or "mac not found" when no
 * interface qualifies. The cache test drives rereading through a bool the test sets and the fake
 * clears on each call. The kernel test runs in a forked child and reports through its exit status.
 */
#include "serverlink/MacAddress.h"

#include "FakeSysfs.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

TEST(GetMacAddress, Table) {
    struct Case {
        std::string what;
        std::vector<FakeInterface> interfaces;
        std::string mac;
    };
    // The cases show the order of choice: loopback, zero, empty, long and unreadable entries are
    // passed over; real adapters with a permanent address come first; then the lowest ifindex,
    // compared as a number, so 9 beats 10.
    const std::vector<Case> cases = {
        {"no adapters", {}, "mac not found"},
        {"loopback only", {{"lo", "1", "00:00:00:00:00:00", "772", "0x9"}}, "mac not found"},
        {"one adapter, upper-case digits",
         {{"lo", "1", "00:00:00:00:00:00", "772", "0x9"}, {"eth0", "2", "0a:1b:2c:3d:4e:5f"}},
         "0A-1B-2C-3D-4E-5F"},
        {"several: the lowest ifindex, compared as numbers",
         {{"a", "10", "02:00:00:00:00:0a"}, {"z", "9", "02:00:00:00:00:09"}, {"m", "11", "02:00:00:00:00:0b"}},
         "02-00-00-00-00-09"},
        {"loopback by type or flag passed over",
         {{"x", "2", "02:00:00:00:00:02", "772"},
          {"y", "3", "02:00:00:00:00:03", "1", "0x9"},
          {"eth0", "4", "02:00:00:00:00:04"}},
         "02-00-00-00-00-04"},
        {"zero, empty and 20-byte addresses passed over",
         {{"dummy", "2", "00:00:00:00:00:00"},
          {"tun0", "3", "", "65534"},
          {"ib0", "4", "80:00:00:48:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0b:4c:11", "32"},
          {"eth0", "5", "02:00:00:00:00:05"}},
         "02-00-00-00-00-05"},
        {"unreadable entries passed over",
         {{"noaddr", "2", std::nullopt},
          {"noindex", std::nullopt, "02:00:00:00:00:01"},
          {"badindex", "two", "02:00:00:00:00:01"},
          {"badaddr", "3", "02-00-00-00-00-03"},
          {"eth0", "4", "02:00:00:00:00:04"}},
         "02-00-00-00-00-04"},
        // Real adapters with a permanent address come first, whatever their ifindex.
        {"a real adapter beats a virtual one with a lower ifindex",
         {{"lo", "1", "00:00:00:00:00:00", "772", "0x9", false, "0"},
          {"ifb0", "2", "0a:72:4c:91:3a:32", "1", "0x1003", false, "1"},
          {"br0", "3", "02:00:00:00:00:03", "1", "0x1003", false, "0"},
          {"eth0", "4", "02:fc:00:00:00:01", "1", "0x1003", true, "0"}},
         "02-FC-00-00-00-01"},
        {"a real adapter with a random or set address comes after one with a permanent address",
         {{"wlan0", "2", "5a:00:00:00:00:02", "1", "0x1003", true, "1"},
          {"eth1", "3", "02:00:00:00:00:03", "1", "0x1003", true, "3"},
          {"eth0", "4", "00:00:00:00:00:04", "1", "0x1003", true, "0"},
          {"eth2", "5", "00:00:00:00:00:05", "1", "0x1003", true, "0"}},
         "00-00-00-00-00-04"},
        {"real adapters with a zero address or no assign type are passed over",
         {{"eth0", "2", "00:00:00:00:00:00", "1", "0x1003", true, "0"},
          {"eth1", "3", "02:00:00:00:00:03", "1", "0x1003", true, std::nullopt},
          {"veth0", "4", "02:00:00:00:00:04"},
          {"eth2", "5", "02:00:00:00:00:05", "1", "0x1003", true, "0"}},
         "02-00-00-00-00-05"},
        {"no real adapter with a permanent address: the first usable interface",
         {{"wlan0", "3", "5a:00:00:00:00:03", "1", "0x1003", true, "1"},
          {"ifb0", "2", "0a:72:4c:91:3a:32", "1", "0x1003", false, "1"}},
         "0A-72-4C-91-3A-32"},
        {"nothing readable",
         {{"noaddr", "2", std::nullopt}, {"noindex", std::nullopt, "02:00:00:00:00:01"}},
         "mac not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // MakeSysfs builds the case's tree and GetMacAddress reads it from that root.
        EXPECT_EQ(GetMacAddress(MakeSysfs(c.interfaces)), c.mac);
    }
    // A root that does not exist gives the same answer as a tree without adapters.
    EXPECT_EQ(GetMacAddress(std::string(std::getenv("TMPDIR")) + "/no-such-folder"), "mac not found");
}

TEST(GetMacAddress, ReadsAfreshOnEveryCall) {
    const std::string root = MakeSysfs({{"eth0", "2", "02:00:00:00:00:01"}});
    EXPECT_EQ(GetMacAddress(root), "02-00-00-00-00-01");
    // Without any cache the next call must see the rewritten address.
    WriteFileBytes(root + "/eth0/address", "02:00:00:00:00:02\n");
    EXPECT_EQ(GetMacAddress(root), "02-00-00-00-00-02");
}

namespace {

// Says "changed" when the test says so.
class ScriptedLinkChanges final : public LinkChanges {
public:
    // Holds a reference, so the test's bool must outlive the cache that owns this object.
    explicit ScriptedLinkChanges(bool& changed) : changed_(changed) {}
    // Returns the flag and clears it, so setting it once gives exactly one report of a change.
    bool Changed() override { return std::exchange(changed_, false); }

private:
    bool& changed_;
};

}  // namespace

TEST(MacAddressCache, ReadsAgainWhenTheLinksChanged) {
    const std::string root = MakeSysfs({{"eth0", "2", "02:00:00:00:00:01"}});
    // Starting with a change makes the first Get read the tree.
    bool changed = true;
    MacAddressCache cache(root, std::make_unique<ScriptedLinkChanges>(changed));
    EXPECT_EQ(cache.Get(), "02-00-00-00-00-01");
    // Without a report the tree is not read again.
    WriteFileBytes(root + "/eth0/address", "02:00:00:00:00:02\n");
    EXPECT_EQ(cache.Get(), "02-00-00-00-00-01");
    // A reported change shows at the next call: a new address, an adapter
    // added that comes first, every adapter gone.
    changed = true;
    EXPECT_EQ(cache.Get(), "02-00-00-00-00-02");
    // The cache keeps reading root, so this expectation relies on MakeSysfs rebuilding that same
    // folder; eth1 wins as a real adapter with a permanent address despite its higher ifindex.
    MakeSysfs({{"eth0", "2", "02:00:00:00:00:02"}, {"eth1", "3", "02:fc:00:00:00:03", "1", "0x1003", true, "0"}});
    changed = true;
    EXPECT_EQ(cache.Get(), "02-FC-00-00-00-03");
    // An empty tree after a report gives "mac not found" rather than the last address seen.
    MakeSysfs({});
    changed = true;
    EXPECT_EQ(cache.Get(), "mac not found");
}

// In a network namespace of its own (a child process, so nothing outside
// it changes), a link going up is reported at the next call, and only then.
TEST(KernelLinkChanges, ReportsALinkThatChanged) {
    // Changes to the network namespace stay in the child; the parent only reads its exit status.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // unshare can fail without the needed privileges; status 77 makes the parent skip the
        // test.
        if (unshare(CLONE_NEWNET) != 0) _exit(77);
        KernelLinkChanges changes;
        // The first call always reports a change, since nothing has been read yet.
        if (!changes.Changed()) _exit(1);  // the first call: nothing read yet
        if (changes.Changed()) _exit(2);
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq request{};
        std::strcpy(request.ifr_name, "lo");
        if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &request) != 0) _exit(3);
        // Setting IFF_UP on lo in the new namespace is the link change the next call must report.
        request.ifr_flags |= IFF_UP;
        if (ioctl(fd, SIOCSIFFLAGS, &request) != 0) _exit(3);
        if (!changes.Changed()) _exit(4);
        if (changes.Changed()) _exit(5);
        // _exit leaves the child without running the parent's test framework teardown.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Only status 77 skips; every other nonzero status is a failure explained by the message
    // below.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace of its own here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1, 2: the first calls; 3: lo not raised; 4: not reported; 5: reported twice";
}

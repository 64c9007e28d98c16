#pragma once
// A sysfs-like tree of network interfaces under the test's TMPDIR, for the
// MAC address and the online message that carries it.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Hermetic.h"

struct FakeInterface {
    std::string name;
    std::optional<std::string> ifindex;
    std::optional<std::string> address;
    std::string type = "1";
    std::string flags = "0x1003";
    bool device = false;                                   // a real adapter: has a "device" link
    std::optional<std::string> assignType = std::nullopt;  // addr_assign_type, 0 = permanent
};

// Makes the tree afresh with these interfaces; returns its root.
inline std::string MakeSysfs(const std::vector<FakeInterface>& interfaces) {
    const std::string root = std::string(std::getenv("TMPDIR")) + "/net";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    for (const FakeInterface& i : interfaces) {
        const std::string dir = root + "/" + i.name;
        std::filesystem::create_directories(dir);
        if (i.ifindex) WriteFileBytes(dir + "/ifindex", *i.ifindex + "\n");
        if (i.address) WriteFileBytes(dir + "/address", *i.address + "\n");
        WriteFileBytes(dir + "/type", i.type + "\n");
        WriteFileBytes(dir + "/flags", i.flags + "\n");
        if (i.assignType) WriteFileBytes(dir + "/addr_assign_type", *i.assignType + "\n");
        if (i.device) {
            std::filesystem::create_directories(root + "/devices/" + i.name);
            std::filesystem::create_directory_symlink("../devices/" + i.name, dir + "/device");
        }
    }
    return root;
}

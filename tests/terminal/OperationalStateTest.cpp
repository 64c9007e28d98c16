#include "terminal/OperationalState.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    bool timeOk;
    int modalita;
    bool serverOk;
    bool fileOk;
    bool operational;
};

TEST(IsOperational, FollowsTheModeTable) {
    const Row rows[] = {
        // A clock that is not valid stops every mode, whatever the flags.
        {false, 0, true, true, false},
        {false, 1, true, true, false},
        {false, 2, true, true, false},
        // Online: the server only.
        {true, 0, true, false, true},
        {true, 0, false, true, false},
        // Semi Online: either the server or the file.
        {true, 1, true, false, true},
        {true, 1, false, true, true},
        {true, 1, false, false, false},
        // Offline: the file only.
        {true, 2, false, true, true},
        {true, 2, true, false, false},
        // Any other mode never works.
        {true, 3, true, true, false},
        {true, -1, true, true, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(IsOperational(r.timeOk, r.modalita, r.serverOk, r.fileOk), r.operational)
            << "timeOk=" << r.timeOk << " modalita=" << r.modalita << " serverOk=" << r.serverOk
            << " fileOk=" << r.fileOk;
    }
}

}  // namespace

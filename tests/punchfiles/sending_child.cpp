// A sending in a process of its own, for tests that punch beside it or kill
// it at a step:
//   sending_child HOST PORT USER PASSWORD DIR DIRTRSN PATHTRSN SECOND [STEP]
// sends as SendTrsnByFtp does, named from 05/03/2014 08.07.00 + SECOND
// seconds, and kills itself (SIGKILL) on reaching STEP. Exit status: 0 sent,
// 2 nothing sent, 1 an error (on standard error).
#include "common/DateTime.h"
#include "config/GlobalVar.h"
#include "config/TlsSettings.h"
#include "punchfiles/SendTrsnByFtp.h"

#include <exception>
#include <iostream>
#include <signal.h>
#include <string>

namespace {

class FixedClock final : public Clock {
public:
    explicit FixedClock(int second) : now_(IncSecond(EncodeDateTime({2014, 3, 5, 8, 7, 0, 0}), second)) {}
    TDateTime Now() const override { return now_; }

private:
    TDateTime now_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 9) return 64;
    GlobalVar g;
    g.Host = argv[1];
    g.Port = std::stoi(argv[2]);
    g.Username = argv[3];
    g.Password = argv[4];
    g.Dir = argv[5];
    g.DirTrsn = argv[6];
    g.PathTrsn = argv[7];
    g.Seriale = "000123";
    g.Timeout = 30;
    const std::string stopAt = argc > 9 ? argv[9] : "";
    try {
        const bool sent = SendTrsnByFtp(g, FixedClock(std::stoi(argv[8])), TlsSettings{}, [&stopAt](std::string_view step) {
            if (step == stopAt) ::raise(SIGKILL);
        });
        return sent ? 0 : 2;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}

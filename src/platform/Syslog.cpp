// The system-log adapter: syslog(3), ident "quorvel", facility user.
#include "platform/SystemLog.h"

#include <cstdlib>
#include <syslog.h>

namespace {

class Syslog final : public SystemLog {
public:
    // The ident must stay valid while the log is open: a string literal.
    Syslog() { ::openlog("quorvel", LOG_PID, LOG_USER); }
    ~Syslog() override { ::closelog(); }
    void Write(const std::string& line) override { ::syslog(LOG_ERR, "%s", line.c_str()); }
};

}  // namespace

std::unique_ptr<SystemLog> MakeSystemLog() {
    const char* file = std::getenv("QUORVEL_SYSLOG_FILE");
    if (file && *file) return std::make_unique<FileSystemLog>(file);
    return std::make_unique<Syslog>();
}

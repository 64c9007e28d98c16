#include "platform/SystemLog.h"

#include "common/AtomicFile.h"
#include "common/cp1252.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string OneLine(std::string_view bytes) {
    std::string line(bytes);
    for (char& c : line) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return Cp1252ToUtf8(line);
}

}  // namespace

void LogFailure(SystemLog& log, std::string_view operation, std::string_view error) {
    log.Write(OneLine(operation) + ": " + OneLine(error.substr(0, kMaxLoggedErrorBytes)));
}

void FileSystemLog::Write(const std::string& line) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // nowhere to leave the trace; nothing else to do
    WriteAll(fd, line + "\n");
    ::close(fd);
}

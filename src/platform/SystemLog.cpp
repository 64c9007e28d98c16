#include "platform/SystemLog.h"

#include "common/AtomicFile.h"
#include "common/Windows1252.h"

#include <fcntl.h>
#include <unistd.h>

std::string PrintableLine(std::string_view bytes) {
    std::string line(bytes);
    for (char& c : line) {
        // The five bytes that Windows-1252 leaves undefined stand for the C1
        // control characters of the same value (0x9D is OSC, 0x90 DCS).
        const char32_t code = Cp1252ToUnicode(static_cast<std::uint8_t>(c));
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) c = ' ';
    }
    return Cp1252ToUtf8(line);
}

void LogFailure(SystemLog& log, std::string_view operation, std::string_view error) {
    log.Write(PrintableLine(operation) + ": " + PrintableLine(error.substr(0, kMaxLoggedErrorBytes)));
}

void FileSystemLog::Write(const std::string& line) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;  // nowhere to leave the trace; nothing else to do
    WriteAll(fd, line + "\n");
    ::close(fd);
}

#pragma once
// The file-manager adapter of the desktop: org.freedesktop.FileManager1 on
// the session bus, QDesktopServices where that is missing.
#include "platform/FileManager.h"

class DesktopFileManager final : public FileManager {
public:
    // FileManager1.ShowItems; when no file manager answers on the session
    // bus, the folder itself through QDesktopServices.
    void ShowItem(const std::string& path) override;
    // QDesktopServices::openUrl on the file.
    void OpenFile(const std::string& path) override;
};

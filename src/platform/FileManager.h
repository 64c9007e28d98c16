#pragma once
// Handing files to the desktop: showing a saved file in its folder and
// opening a file with the program the desktop associates with its type.
// Paths are local file-system bytes. Nothing is reported back: when the
// desktop cannot do it, nothing happens.
#include <string>

class FileManager {
public:
    virtual ~FileManager() = default;
    // The folder of `path` in the file manager, the file selected.
    virtual void ShowItem(const std::string& path) = 0;
    // The file in the desktop's default program for its type.
    virtual void OpenFile(const std::string& path) = 0;
};

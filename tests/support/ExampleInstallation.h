#pragma once
// Installation settings whose defaults name hosts that do not exist.
#include "config/Installation.h"

inline InstallationSettings ExampleInstallation() {
    InstallationSettings s;
    s.HttpHost = "www.example.test";
    s.FtpHost = "ftp.example.test";
    s.FtpPassword = "ftp-default";
    return s;
}

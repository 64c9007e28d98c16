#pragma once
// The windows' edge: core texts are Windows-1252 bytes, Qt texts are QString.
#include <QString>
#include <string>
#include <string_view>

QString FromCp1252(std::string_view bytes);
// Characters that Windows-1252 cannot hold become '?'.
std::string ToCp1252(const QString& text);

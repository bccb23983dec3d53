// The text bridge at the widget boundary: the core's cp1251 byte strings to
// and from QString, and file paths to and from the bytes the core opens.
#pragma once

#include <string>
#include <string_view>

#include <QString>

// The Unicode form of a cp1251 text.
QString toQString(std::string_view cp1251);

// The cp1251 form of a text; characters outside the code page become '?'.
std::string fromQString(const QString& text);

// A path as the core's file functions take it (the file system's encoding),
// and back.
std::string toNativePath(const QString& path);
QString fromNativePath(const std::string& path);

// A patient's record (an HTML page of the card index) printed to PDF: the
// program's way, and through the PDF module tarvo-cli's.
#pragma once

#include <string>

namespace patientpdf {

// Lays the page out on A4 and writes it atomically. Without an application
// object one for the offscreen platform is made for the call. Returns "" or
// the reason (cp1251).
std::string write(const std::string& utf8Html, const std::string& path);

using Writer = std::string (*)(const std::string& utf8Html, const std::string& path);

}  // namespace patientpdf

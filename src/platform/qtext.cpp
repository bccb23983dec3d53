/*
 * Converts texts one character at a time through the cp1251 tables, and paths through QFile's own
 * name encoding instead, so a path never loses characters to the code page.
 */
#include "platform/qtext.h"

#include <QFile>

#include "text/cp1251.h"

QString toQString(std::string_view cp1251) {
  QString out;
  out.reserve(static_cast<qsizetype>(cp1251.size()));
  for (char c : cp1251) out.append(QChar(static_cast<char16_t>(cp1251::toUnicode(static_cast<unsigned char>(c)))));
  return out;
}

std::string fromQString(const QString& text) {
  std::string out;
  out.reserve(static_cast<size_t>(text.size()));
  // Going through UCS-4 makes a surrogate pair one code, hence one '?' rather than two.
  for (char32_t code : text.toUcs4()) {
    const int byte = cp1251::fromUnicode(code);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
  }
  return out;
}

std::string toNativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString fromNativePath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

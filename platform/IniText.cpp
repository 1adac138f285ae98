// SPDX-License-Identifier: MIT
#include "platform/IniText.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF");

// For "a=1\r\n" at offset 0, begin is 0, contentEnd is 3 and end is 5. A last line without "\n"
// has contentEnd == end, so HasEnd is false.
struct Line {
  qsizetype begin = 0;
  qsizetype contentEnd = 0;  // where "\n" or "\r\n" starts
  qsizetype end = 0;         // after the line end
  bool HasEnd() const { return end > contentEnd; }
};

// What a write needs to know about the text; a read uses only the entry.
struct Scan {
  std::optional<Line> entry;        // the first entry of the key in the section
  qsizetype valueBegin = 0;         // just after that entry's "="
  qsizetype valueEnd = 0;           // at its first "\r" or its line end
  std::optional<Line> insertAfter;  // the last entry, else the header, of the section's first part
};

qsizetype BodyBegin(QByteArrayView text) {
  return text.startsWith(ByteOrderMark) ? ByteOrderMark.size() : 0;
}

// For "k=v\r\nx", offset 0 gives {0, 3, 5} and offset 5 gives {5, 6, 6}. The newline > begin test
// keeps a lone "\n" line from reaching back into the previous line.
Line LineAt(QByteArrayView text, qsizetype begin) {
  const qsizetype newline = text.indexOf('\n', begin);
  if (newline < 0) return {begin, text.size(), text.size()};
  const bool crlf = newline > begin && text[newline - 1] == '\r';
  return {begin, crlf ? newline - 1 : newline, newline + 1};
}

// A text with no "\n", or one whose first byte is "\n", gets LF. The newline > 0 test keeps index
// -1 from being read.
QByteArrayView FirstLineEnd(QByteArrayView text) {
  const qsizetype newline = text.indexOf('\n');
  return newline > 0 && text[newline - 1] == '\r' ? QByteArrayView("\r\n") : QByteArrayView("\n");
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The four-iterator std::equal also requires equal lengths. Only ASCII letters are folded; every
// other byte must match exactly.
bool SameName(QByteArrayView a, QByteArrayView b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// Makes a single pass over the text. inFirstPart holds only under the first header of the section,
// because insertAfter is already set when a repeat of that header comes. For
// "[a]\nx=1\n[b]\n[a]\ny=2", key y in section a gives an entry from the second part and an
// insertAfter of the line "x=1".
Scan ScanFor(QByteArrayView text, QByteArrayView section, QByteArrayView key) {
  Scan scan;
  bool inSection = false;
  bool inFirstPart = false;
  for (qsizetype at = BodyBegin(text); at < text.size();) {
    const Line line = LineAt(text, at);
    at = line.end;
    const QByteArrayView content = text.sliced(line.begin, line.contentEnd - line.begin);
    const QByteArrayView trimmed = content.trimmed();
    if (trimmed.startsWith('[')) {
      const qsizetype close = trimmed.indexOf(']');
      // Such a line is neither a header nor an entry, so the current section goes on.
      if (close < 0) continue;
      inSection = SameName(trimmed.sliced(1, close - 1).trimmed(), section);
      inFirstPart = inSection && !scan.insertAfter;
      if (inFirstPart) scan.insertAfter = line;
      continue;
    }
    if (!inSection || trimmed.startsWith(';') || trimmed.startsWith('#')) continue;
    const qsizetype equals = content.indexOf('=');
    if (equals < 0) continue;
    if (inFirstPart) scan.insertAfter = line;
    if (!scan.entry && SameName(content.first(equals).trimmed(), key)) {
      scan.entry = line;
      scan.valueBegin = line.begin + equals + 1;
      // For "Key=5\r\r\n", content is "Key=5\r" because LineAt drops the final "\r". The "\r" at 5
      // sets valueEnd there, so the value is "5".
      const qsizetype carriageReturn = content.indexOf('\r', equals + 1);
      scan.valueEnd = carriageReturn < 0 ? line.contentEnd : line.begin + carriageReturn;
    }
  }
  return scan;
}

QByteArray Joined(std::initializer_list<QByteArrayView> parts) {
  qsizetype size = 0;
  for (QByteArrayView part : parts) size += part.size();
  QByteArray joined;
  joined.reserve(size);
  for (QByteArrayView part : parts) joined.append(part);
  return joined;
}

// A last line without a line end gets one, and the new line goes without, so that the text
// still has no final line end.
QByteArray InsertedAfter(QByteArrayView text, const Line& line, QByteArrayView newLine,
                         QByteArrayView lineEnd) {
  // A line without an end is the text's last, so the line end goes before the new line. For
  // example, "[s]" with "k=v" becomes "[s]\nk=v".
  if (!line.HasEnd()) return Joined({text, lineEnd, newLine});
  return Joined({text.first(line.end), newLine, lineEnd, text.sliced(line.end)});
}

QByteArray Appended(QByteArrayView text, QByteArrayView newLines, QByteArrayView lineEnd) {
  // A text that is empty, or holds only the mark, counts as closed. Thus "" becomes "[s]\nk=v\n",
  // while "x=1" becomes "x=1\n[s]\nk=v".
  const bool endsOpen = text.size() > BodyBegin(text) && !text.endsWith('\n');
  if (endsOpen) return Joined({text, lineEnd, newLines});
  return Joined({text, newLines, lineEnd});
}

bool HasLineBreak(QByteArrayView bytes) {
  return bytes.contains('\n') || bytes.contains('\r');
}

// A name must have no leading or trailing blanks, because ScanFor trims names before comparing
// them.
bool IsCleanName(QByteArrayView name) {
  return !name.isEmpty() && !HasLineBreak(name) && name.trimmed().size() == name.size();
}

}  // namespace

namespace IniText {

std::optional<QByteArrayView> Read(QByteArrayView text, QByteArrayView section,
                                   QByteArrayView key) {
  const Scan scan = ScanFor(text, section, key);
  if (!scan.entry) return std::nullopt;
  // The result is a view into text, valid only while text's bytes live.
  return text.sliced(scan.valueBegin, scan.valueEnd - scan.valueBegin);
}

bool CanWrite(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
  // A key starting with "[", ";" or "#" would be read back as a header or a comment.
  const bool keyLooksLikeMore = key.startsWith('[') || key.startsWith(';') || key.startsWith('#');
  return IsCleanName(section) && !section.contains(']') && IsCleanName(key) && !key.contains('=') &&
         !keyLooksLikeMore && !HasLineBreak(value);
}

QByteArray Write(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                 QByteArrayView value) {
  const Scan scan = ScanFor(text, section, key);
  // Only the bytes between valueBegin and valueEnd are replaced, so the key's spelling, its
  // spacing, any stray "\r" and the line end stay.
  if (scan.entry) return Joined({text.first(scan.valueBegin), value, text.sliced(scan.valueEnd)});
  const QByteArrayView lineEnd = FirstLineEnd(text);
  const QByteArray entry = Joined({key, "=", value});
  if (scan.insertAfter) return InsertedAfter(text, *scan.insertAfter, entry, lineEnd);
  return Appended(text, Joined({"[", section, "]", lineEnd, entry}), lineEnd);
}

}  // namespace IniText

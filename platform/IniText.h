// SPDX-License-Identifier: MIT
// Reading and editing one value of an INI text in memory, keeping every other byte as it was.
//
// How a text is read:
// - Lines end at "\n"; a "\r" just before it belongs to the line end (CRLF). A leading UTF-8
//   byte-order mark is kept but not read as part of the first line.
// - A section starts at a line whose first non-blank byte is "[" and which has a "]"; its name is
//   the text between them, without surrounding blanks. Anything after the "]" is ignored.
// - An entry is any other line that holds "=" and does not start with ";" or "#" (comments):
//   its key is the text before the first "=" without surrounding blanks; its value is everything
//   after that "=" up to the first "\r" or the line end, blanks included. Values are never
//   trimmed, so that "Key= 5" and "Key=7 " hold " 5" and "7 ", and what is written comes back
//   byte for byte. A stray "\r" (a file edited on two systems: "Key=5\r\r\n") ends the value,
//   since no one could see it on the screen; a write replaces the value as read and keeps the
//   rest of the line.
// - Lines without "=", a "[" line without "]", and entries before the first section are ignored.
// - Section and key names match without regard to ASCII case. A section that appears twice acts
//   as one: the first entry of the key in file order, in any of its parts, is the one read and
//   the one replaced. Binary bytes are read like any others.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace IniText {

// The value of key in section, or nothing when the section or the key is missing.
std::optional<QByteArrayView> Read(QByteArrayView text, QByteArrayView section, QByteArrayView key);

// Whether the names and the value can be written so that Read gives them back: names without
// line breaks or surrounding blanks, a section without "]", a key without "=" that does not look
// like a section or a comment, and a value without line breaks.
bool CanWrite(QByteArrayView section, QByteArrayView key, QByteArrayView value);

// The text with key in section set to value (CanWrite must hold). An existing entry keeps its
// key as written and its line end; a new entry goes after the section's last entry, or after its
// header; a new section goes at the end. New lines take the text's first line end (CRLF or LF),
// and a text without a final line end still has none afterwards.
QByteArray Write(QByteArrayView text, QByteArrayView section, QByteArrayView key,
                 QByteArrayView value);

}  // namespace IniText

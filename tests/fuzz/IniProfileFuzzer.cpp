// SPDX-License-Identifier: MIT
// Reads and line-keeping writes of INI texts: no crash on any bytes, what is written reads back,
// and a write changes nothing but its own entry.
#include "platform/IniText.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

qsizetype CommonPrefix(QByteArrayView a, QByteArrayView b) {
  return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
}

qsizetype CommonSuffix(QByteArrayView a, QByteArrayView b, qsizetype prefix) {
  const qsizetype most = std::min(a.size(), b.size()) - prefix;
  qsizetype length = 0;
  while (length < most && a[a.size() - 1 - length] == b[b.size() - 1 - length]) ++length;
  return length;
}

}  // namespace

// Input: three length bytes, then the section, the key and the value, then the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (input.size() < 3) return 0;
  const qsizetype lengths[] = {static_cast<uint8_t>(input[0]) % 16,
                               static_cast<uint8_t>(input[1]) % 16,
                               static_cast<uint8_t>(input[2]) % 32};
  input = input.sliced(3);
  QByteArrayView parts[3];
  for (int i = 0; i < 3; ++i) {
    parts[i] = input.first(std::min(lengths[i], input.size()));
    input = input.sliced(parts[i].size());
  }
  const auto [section, key, value] = parts;
  const QByteArrayView text = input;

  const auto old = IniText::Read(text, section, key);
  if (!IniText::CanWrite(section, key, value)) return 0;
  const QByteArray written = IniText::Write(text, section, key, value);

  Check(IniText::Read(written, section, key) == value);
  Check(IniText::Write(written, section, key, value) == written);
  // Only the old value's bytes may differ; a new entry only adds.
  const qsizetype prefix = CommonPrefix(text, written);
  const qsizetype suffix = CommonSuffix(text, written, prefix);
  Check(text.size() - prefix - suffix <= (old ? old->size() : 0));
  if (old && IniText::CanWrite(section, key, *old))
    Check(IniText::Write(written, section, key, *old) == text);
  return 0;
}

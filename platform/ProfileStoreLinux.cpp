// SPDX-License-Identifier: MIT
// Profiles are INI files in the user's configuration folder, named from the bare profile name:
// "WVTIMER" is $XDG_CONFIG_HOME/wirevane/WVTIMER.ini, or ~/.config/wirevane/WVTIMER.ini.
// Text is UTF-8. A write reads the whole file, changes the one line and puts a complete new file
// in place with a rename, so other tools' and people's lines survive and a crash, a kill or a
// full disk leaves either the old file or the new one.
#include "IniText.h"
#include "ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcProfile, "wirevane.profile", QtInfoMsg)

QString ConfigHome() {
  // A relative XDG_CONFIG_HOME is invalid and is to be ignored.
  const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
  return QDir::isAbsolutePath(configured) ? configured : QDir::homePath() + "/.config";
}

QString FileOf(const QString& profile) {
  return ConfigHome() + "/wirevane/" + profile + ".ini";
}

// A profile that is a link (kept with the user's dotfiles, say) is written where it points, so
// that the link stays.
QString WriteTargetOf(const QString& path) {
  const QFileInfo info(path);
  return info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
}

// The file's bytes; empty when there is no file; nothing when it is there but cannot be read
// (a folder, no permission), so that a write never replaces what it could not read.
std::optional<QByteArray> Contents(const QString& path) {
  QFile file(path);
  if (!file.exists()) return QByteArray();
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

// Never half of a character made of two UTF-16 units.
QString Limited(QString value) {
  if (value.size() <= ProfileStore::MaxValueLength) return value;
  qsizetype length = ProfileStore::MaxValueLength;
  if (value.at(length - 1).isHighSurrogate()) --length;
  value.truncate(length);
  return value;
}

bool Failed(const char* step, const QByteArray& path) {
  qCDebug(lcProfile, "%s %s: %s", step, path.constData(), std::strerror(errno));
  return false;
}

// A new file beside target that no one else has opened; created 0666 less the umask.
int CreateTemporaryBeside(const QByteArray& target, QByteArray& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, QByteArrayView bytes) {
  while (!bytes.isEmpty()) {
    const ssize_t written = ::write(fd, bytes.data(), static_cast<size_t>(bytes.size()));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.sliced(written);
  }
  return true;
}

// Only complete, flushed contents get the name; the old file's permissions carry over.
bool FillAndFlush(int fd, QByteArrayView bytes, const std::optional<mode_t>& mode) {
  return WriteAll(fd, bytes) && (!mode || ::fchmod(fd, *mode) == 0) && ::fsync(fd) == 0;
}

// Makes the rename itself survive a power cut.
void SyncFolderOf(const QString& path) {
  const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool ReplaceAtomically(const QString& path, QByteArrayView bytes) {
  const QByteArray target = QFile::encodeName(path);
  struct stat old {};
  std::optional<mode_t> mode;
  if (::stat(target.constData(), &old) == 0) mode = old.st_mode & 07777;
  QByteArray temporary;
  const int fd = CreateTemporaryBeside(target, temporary);
  if (fd < 0) return Failed("cannot create a file beside", target);
  bool replaced = FillAndFlush(fd, bytes, mode) || Failed("cannot write", temporary);
  replaced = (::close(fd) == 0 || Failed("cannot close", temporary)) && replaced;
  replaced = replaced && (::rename(temporary.constData(), target.constData()) == 0 ||
                          Failed("cannot rename onto", target));
  if (!replaced) {
    ::unlink(temporary.constData());
    return false;
  }
  SyncFolderOf(path);
  return true;
}

class IniProfileStore final : public ProfileStore {
 public:
  QString ReadString(const QString& profile, const QString& section, const QString& key,
                     const QString& defaultValue) override {
    const std::optional<QByteArray> text = Contents(FileOf(profile));
    if (!text) return Limited(defaultValue);
    const auto value = IniText::Read(*text, section.toUtf8(), key.toUtf8());
    return Limited(value ? QString::fromUtf8(*value) : defaultValue);
  }

  bool WriteString(const QString& profile, const QString& section, const QString& key,
                   const QString& value) override {
    const QByteArray sectionBytes = section.toUtf8();
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray valueBytes = value.toUtf8();
    if (!IniText::CanWrite(sectionBytes, keyBytes, valueBytes)) return false;
    const QString path = WriteTargetOf(FileOf(profile));
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    const std::optional<QByteArray> text = Contents(path);
    if (!text) return false;
    return ReplaceAtomically(path, IniText::Write(*text, sectionBytes, keyBytes, valueBytes));
  }
};

}  // namespace

ProfileStore& ProfileStore::Default() {
  static IniProfileStore store;
  return store;
}

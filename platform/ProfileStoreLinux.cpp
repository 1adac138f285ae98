// SPDX-License-Identifier: MIT
// Profiles are INI files in the user's configuration folder, named from the bare profile name:
// "WVTIMER" is $XDG_CONFIG_HOME/wirevane/WVTIMER.ini, or ~/.config/wirevane/WVTIMER.ini.
// Text is UTF-8. A write reads the whole file, changes the one line and puts a complete new file
// in place with a rename, so other tools' and people's lines survive and a crash, a kill or a
// full disk leaves either the old file or the new one. The new file is written without a name
// and named only once complete, just before the rename; a name left by a kill in between is
// removed by the next write.
#include "platform/IniText.h"
#include "platform/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcProfile, "wirevane.platform.profile", QtWarningMsg)

constexpr int MaxLinks = 40;  // as many as the kernel follows
constexpr QByteArrayView TemporarySuffix(".tmp");

QString ConfigHome() {
  // A relative XDG_CONFIG_HOME is invalid and is to be ignored.
  const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
  return QDir::isAbsolutePath(configured) ? configured : QDir::homePath() + "/.config";
}

QString FileOf(const QString& profile) {
  return ConfigHome() + "/wirevane/" + profile + ".ini";
}

// A profile that is a link (kept with the user's dotfiles, say) is written where it points, also
// when nothing is there yet, so that the link stays and comes alive. Nothing for a loop.
std::optional<QString> WriteTargetOf(QString path) {
  for (int links = 0; links < MaxLinks; ++links) {
    const QFileInfo info(path);
    if (!info.isSymLink()) return path;
    path = info.symLinkTarget();
  }
  errno = ELOOP;
  return std::nullopt;
}

// The file's bytes; empty when there is no file; nothing when it is there but cannot be read
// (a folder, no permission), so that a write never replaces what it could not read.
std::optional<QByteArray> Contents(const QByteArray& path) {
  // Not held up by a FIFO someone put in its place.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? std::optional(QByteArray()) : std::nullopt;
  std::optional<QByteArray> bytes = QByteArray();
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    bytes.reset();
  } else if (!S_ISREG(status.st_mode)) {
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    bytes.reset();
  }
  char buffer[65536];
  while (bytes) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got > 0)
      bytes->append(buffer, got);
    else if (errno != EINTR)
      bytes.reset();
  }
  const int readErrno = errno;
  ::close(fd);
  errno = readErrno;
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

// The folder and its missing parents, 0777 less the umask.
bool MakeFolders(const QByteArray& folder) {
  for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
    const QByteArray part = slash < 0 ? folder : folder.first(slash);
    if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST) return false;
    if (slash < 0) break;
  }
  struct stat status {};
  if (::stat(folder.constData(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) errno = ENOTDIR;
  return S_ISDIR(status.st_mode);
}

QByteArray FolderOf(const QByteArray& path) {
  return QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
}

// A name beside target for its next contents: target + ".tmp" + hex digits.
QByteArray TemporaryNameFor(const QByteArray& target) {
  return target + TemporarySuffix + QByteArray::number(QRandomGenerator::global()->generate(), 16);
}

bool IsTemporaryNameOf(const QString& name, const QString& target) {
  const QString prefix = target + QLatin1StringView(TemporarySuffix);
  if (!name.startsWith(prefix) || name.size() == prefix.size()) return false;
  for (const QChar c : QStringView(name).sliced(prefix.size()))
    if (!c.isDigit() && (c < u'a' || c > u'f')) return false;
  return true;
}

// A writer holds a lock on its file from creation to rename, and the lock goes with the
// process: a name whose lock is free was left by a writer that was killed.
void RemoveStaleTemporaries(const QByteArray& target) {
  const QFileInfo targetInfo(QFile::decodeName(target));
  const QDir folder = targetInfo.absoluteDir();
  const QStringList names =
      folder.entryList({targetInfo.fileName() + QLatin1StringView(TemporarySuffix) + '*'},
                       QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    if (!IsTemporaryNameOf(name, targetInfo.fileName())) continue;
    const QByteArray path = QFile::encodeName(folder.filePath(name));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat opened {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::lstat(path.constData(), &named) == 0 && opened.st_ino == named.st_ino &&
        opened.st_dev == named.st_dev) {
      qCInfo(lcProfile, "removing %s, left by a write that was cut short", path.constData());
      ::unlink(path.constData());
    }
    ::close(fd);
  }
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

// Makes the rename itself survive a power cut.
void SyncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// One write of a profile: the first failure is kept, with the file and the system's reason.
class ProfileWrite {
 public:
  explicit ProfileWrite(QString& error) : error_(error) { error_.clear(); }

  bool Fail(const QByteArray& path, const char* what, int errorNumber = errno) {
    error_ = QFile::decodeName(path) + QStringLiteral(": ") + QLatin1StringView(what);
    if (errorNumber != 0)
      error_ += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errorNumber));
    qCWarning(lcProfile, "cannot save %s", qUtf8Printable(error_));
    return false;
  }

  bool Replace(const QString& profile, const QByteArray& section, const QByteArray& key,
               const QByteArray& value) {
    const QByteArray file = QFile::encodeName(FileOf(profile));
    if (!IniText::CanWrite(section, key, value))
      return Fail(file, "a line break, or a name that one line of the file cannot hold", 0);
    const std::optional<QString> target = WriteTargetOf(FileOf(profile));
    if (!target) return Fail(file, "cannot follow the link");
    target_ = QFile::encodeName(*target);
    folder_ = FolderOf(target_);
    if (!MakeFolders(folder_)) return Fail(folder_, "cannot create the folder");
    const std::optional<QByteArray> text = Contents(target_);
    if (!text) return Fail(target_, "cannot read the file");
    RemoveStaleTemporaries(target_);
    return ReplaceAtomically(IniText::Write(*text, section, key, value));
  }

 private:
  bool ReplaceAtomically(QByteArrayView bytes) {
    struct stat old {};
    std::optional<mode_t> mode;
    if (::stat(target_.constData(), &old) == 0) mode = old.st_mode & 07777;
    const int fd = CreateTemporary();
    if (fd < 0) return Fail(folder_, "cannot create a file in the folder");
    // Only complete, flushed contents get the name; the old file's permissions carry over.
    bool replaced =
        (WriteAll(fd, bytes) && (!mode || ::fchmod(fd, *mode) == 0) && ::fsync(fd) == 0) ||
        Fail(target_, "cannot write the new contents");
    replaced = replaced && (!temporary_.isEmpty() || NameTemporary(fd));
    replaced = replaced && (::rename(temporary_.constData(), target_.constData()) == 0 ||
                            Fail(target_, "cannot put the new file in place"));
    if (!replaced && !temporary_.isEmpty()) ::unlink(temporary_.constData());
    ::close(fd);  // the lock goes only now: until the rename the name is a live writer's
    if (replaced) SyncFolder(folder_);
    return replaced;
  }

  // A file without a name where the file system allows it and /proc can name it later
  // (O_TMPFILE), so that a kill while it is written leaves nothing; else a new named one.
  // Created 0666 less the umask, and locked.
  int CreateTemporary() {
    int fd = -1;
    if (::access("/proc/self/fd", F_OK) == 0)
      fd = ::open(folder_.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    else
      errno = EOPNOTSUPP;
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
      for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = TemporaryNameFor(target_);
        fd = ::open(temporary_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
      }
      if (fd < 0) temporary_.clear();
    }
    if (fd >= 0) ::flock(fd, LOCK_EX);
    return fd;
  }

  // The rename needs a name: linkat through /proc gives the complete file one.
  bool NameTemporary(int fd) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
      const QByteArray name = TemporaryNameFor(target_);
      if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) ==
          0) {
        temporary_ = name;
        return true;
      }
      if (errno != EEXIST) break;
    }
    return Fail(target_, "cannot name the new file");
  }

  QString& error_;
  QByteArray target_;
  QByteArray folder_;
  QByteArray temporary_;  // the new file's name once it has one
};

class IniProfileStore final : public ProfileStore {
 public:
  QString ReadString(const QString& profile, const QString& section, const QString& key,
                     const QString& defaultValue) override {
    const std::optional<QByteArray> text = Contents(QFile::encodeName(FileOf(profile)));
    if (!text) return Limited(defaultValue);
    const auto value = IniText::Read(*text, section.toUtf8(), key.toUtf8());
    return Limited(value ? QString::fromUtf8(*value) : defaultValue);
  }

  bool WriteString(const QString& profile, const QString& section, const QString& key,
                   const QString& value) override {
    return ProfileWrite(writeError_)
        .Replace(profile, section.toUtf8(), key.toUtf8(), value.toUtf8());
  }

  QString WriteError() const override { return writeError_; }

 private:
  QString writeError_;
};

}  // namespace

ProfileStore& ProfileStore::Default() {
  static IniProfileStore store;
  return store;
}

/*
 * Writes a file through a temporary sibling ("name.XXXXXX.incomplete") and renames it over the
 * destination only in Commit, so a failed or abandoned write leaves the old file as it was;
 * devices and FIFOs are written in place instead. Each failure discards the temporary, notes or
 * reports the destination and throws a RecoveryError. An optional redirect wraps the temporary
 * stream, and Finish closes that wrapper before the temporary. CommitAll finishes every writer
 * before renaming any, so a failed finish leaves every destination unrenamed.
 */
#include "base/safe_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <utility>

#include "base/failed_write.hpp"
#include "base/file_access.hpp"
#include "base/recovery.hpp"

namespace {

SafeWriterRedirect gRedirect = nullptr;
std::string gFailedWrite;

constexpr char kIncompleteSuffix[] = ".incomplete";

// The folder part of a path, with its slash ("" for the current folder).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask() {
  // The umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Copies the whole of `from` to the end of `to`: false when a read or a
// write fails.
bool CopyInto(std::FILE* from, std::FILE* to) {
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, from);
    if (n > 0 && std::fwrite(buffer, 1, n, to) != n) return false;
    // A short read ends the copy: at end of file it succeeds, after a read error it fails.
    if (n < sizeof buffer) return !std::ferror(from);
  }
}

}  // namespace

void SetSafeWriterRedirect(SafeWriterRedirect redirect) { gRedirect = redirect; }

void NoteFailedWrite(const std::string& file) { gFailedWrite = file; }

std::string TakeFailedWrite() { return std::exchange(gFailedWrite, std::string()); }

SafeFileWriter::SafeFileWriter(std::string destination, Mode mode)
    : destination_(std::move(destination)), target_(destination_) {
  struct stat st {};
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists) {
    // A directory, or a file the effective user cannot write, fails before any temporary is made.
    if (S_ISDIR(st.st_mode) || faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) CannotOpen();
    if (!S_ISREG(st.st_mode)) {
      // A device or a FIFO: nothing to keep, written in place. The open does
      // not wait: a FIFO that no process reads fails at once (ENXIO).
      const int fd = open(target_.c_str(), O_WRONLY | O_NONBLOCK | (mode == kAppend ? O_APPEND : O_TRUNC));
      if (fd < 0) CannotOpen();
      const int flags = fcntl(fd, F_GETFL);
      // Nonblocking mode is cleared once the open has succeeded, so that later writes block
      // normally; the stream is made only when both flag calls succeed.
      if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) tempFp_ = fdopen(fd, mode == kAppend ? "a" : "w");
      if (!tempFp_) {
        close(fd);
        CannotOpen();
      }
    } else {
      struct stat link {};
      // A symbolic link is resolved so that the rename replaces the file it points to, and the
      // temporary lands in that file's folder.
      if (lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = realpath(target_.c_str(), nullptr);
        if (!resolved) CannotOpen();
        target_ = resolved;
        std::free(resolved);
      }
    }
  }
  if (!tempFp_) {
    std::string pattern = FolderOf(target_) + BaseNameOf(target_) + ".XXXXXX" + kIncompleteSuffix;
    // For "out/r.txt" the pattern is "out/r.txt.XXXXXX.incomplete"; mkstemps replaces the six Xs
    // and keeps the 11-character suffix.
    const int fd = mkstemps(pattern.data(), static_cast<int>(sizeof kIncompleteSuffix - 1));
    if (fd < 0) CannotOpen();
    temp_ = pattern;
    tempFp_ = fdopen(fd, "w");
    if (!tempFp_) {
      close(fd);
      CannotOpen();
    }
    // mkstemps creates the file as 0600; this gives the mode of a new file under the umask, for
    // example 0644 for umask 022.
    if (fchmod(fd, 0666 & ~CurrentUmask()) != 0) FailToPrint();
    if (mode == kAppend && exists) {
      UniqueFile old(std::fopen(target_.c_str(), "rb"));
      if (!old) CannotOpen();
      // In append mode the old content is copied in first, so the rename keeps it ahead of the new
      // output.
      if (!CopyInto(old.get(), tempFp_)) FailToPrint();
    }
  }
  fp_ = tempFp_;
  if (gRedirect) {
    fp_ = gRedirect(tempFp_);
    if (!fp_) {
      // fp_ points back at the temporary stream, so Discard closes only that stream.
      fp_ = tempFp_;
      FailToPrint();
    }
  }
}

SafeFileWriter::~SafeFileWriter() { Discard(); }

// The moved-from writer keeps no stream and no temporary name, so its destructor does nothing.
SafeFileWriter::SafeFileWriter(SafeFileWriter&& other) noexcept
    : destination_(std::move(other.destination_)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, std::string())),
      tempFp_(std::exchange(other.tempFp_, nullptr)),
      fp_(std::exchange(other.fp_, nullptr)) {}

SafeFileWriter& SafeFileWriter::operator=(SafeFileWriter&& other) noexcept {
  if (this != &other) {
    Discard();
    destination_ = std::move(other.destination_);
    target_ = std::move(other.target_);
    temp_ = std::exchange(other.temp_, std::string());
    tempFp_ = std::exchange(other.tempFp_, nullptr);
    fp_ = std::exchange(other.fp_, nullptr);
  }
  return *this;
}

void SafeFileWriter::Discard() noexcept {
  // The redirect wrapper is closed before the stream it wraps; an in-place writer has no temporary
  // name, so nothing is unlinked.
  if (fp_ && fp_ != tempFp_) std::fclose(fp_);
  if (tempFp_) std::fclose(tempFp_);
  fp_ = tempFp_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void SafeFileWriter::FailToPrint() {
  Discard();
  NoteFailedWrite(destination_);
  throw RecoveryError(kRecoverFailToPrint);
}

void SafeFileWriter::CannotOpen() {
  Discard();
  ReportCannotOpen(destination_);
  throw RecoveryError(kRecoverFailToOpen);
}

void SafeFileWriter::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vfprintf(fp_, format, args);
  va_end(args);
  if (n < 0) FailToPrint();
}

void SafeFileWriter::Write(const char* data, std::size_t n) {
  if (n > 0 && std::fwrite(data, 1, n, fp_) != n) FailToPrint();
}

void SafeFileWriter::Check() {
  if (std::ferror(fp_)) FailToPrint();
}

void SafeFileWriter::Flush() {
  if (std::fflush(fp_) != 0 || std::ferror(fp_)) FailToPrint();
}

void SafeFileWriter::Finish() {
  // After Finish or Discard there is no temporary stream, so a repeated call does nothing.
  if (!tempFp_) return;
  try {
    if (fp_ != tempFp_) {
      // fp_ points at the temporary before the wrapper is closed, so the Flush that follows and
      // any Discard touch only the temporary.
      std::FILE* redirected = std::exchange(fp_, tempFp_);
      CloseChecked(redirected);
    }
    Flush();
    // Only a temporary file is synced; a device or FIFO written in place is not.
    if (!temp_.empty() && fsync(fileno(tempFp_)) != 0) FailToPrint();
    // Both pointers are cleared before the close, so a failing close leaves Discard no stream to
    // close twice while it still unlinks the temporary.
    std::FILE* written = std::exchange(tempFp_, nullptr);
    fp_ = nullptr;
    CloseChecked(written);
  } catch (const RecoveryError& e) {
    // A print failure raised by the closes is noted here as well, so the destination is always
    // recorded.
    if (e.code() == kRecoverFailToPrint) NoteFailedWrite(destination_);
    Discard();
    throw;
  }
}

void SafeFileWriter::Commit() {
  Finish();
  if (temp_.empty()) return;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) FailToPrint();
  // Clearing the name keeps the destructor's Discard from unlinking the renamed file.
  temp_.clear();
}

void CommitAll(std::initializer_list<SafeFileWriter*> writers) {
  CommitAll(std::span<SafeFileWriter* const>(writers.begin(), writers.size()));
}

void CommitAll(std::span<SafeFileWriter* const> writers) {
  for (SafeFileWriter* w : writers) {
    if (w) w->Finish();
  }
  // Renames begin only after every writer has finished without a throw.
  for (SafeFileWriter* w : writers) {
    if (w) w->Commit();
  }
}

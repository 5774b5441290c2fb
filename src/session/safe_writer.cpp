/*
 * Writes a file through a temporary file beside the destination and renames it into place only
 * after every write, flush, sync and close has succeeded. Any failure removes the temporary file
 * and throws a RecoveryError. The constructor creates the temporary file, and Printf, Write and
 * Check send stream errors to FailToPrint. Commit finishes the file, and the destructor's Discard
 * then has nothing left to close or remove.
 */
#include "session/safe_writer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <utility>

#include "base/console.hpp"
#include "base/recovery.hpp"

namespace {

// Read only by the constructor, so a change affects only writers made afterwards.
SafeWriterRedirect gRedirect = nullptr;

// The folder part of a path, with its slash ("" for the current folder).
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// umask has no read-only form, so the mask is set to 0 and put back at once.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

void SetSafeWriterRedirect(SafeWriterRedirect redirect) { gRedirect = redirect; }

SafeFileWriter::SafeFileWriter(std::string destination) : destination_(std::move(destination)) {
  // For "out/a.txt" the pattern is "out/.a.txt.XXXXXX", which keeps the temporary file in the
  // destination's folder so that rename stays within one file system.
  std::string pattern = FolderOf(destination_) + "." + BaseNameOf(destination_) + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    std::fprintf(stderr, "\ncan't open %s \n", destination_.c_str());
    Bell();
    throw RecoveryError(kRecoverFailToOpen);
  }
  temp_ = pattern;
  tempFp_ = fdopen(fd, "w");
  if (!tempFp_ || fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
    // Without a FILE nothing else owns the descriptor; temp_ is already set, so FailToPrint still
    // unlinks the file.
    if (!tempFp_) close(fd);
    FailToPrint();
  }
  fp_ = tempFp_;
  if (gRedirect) {
    fp_ = gRedirect(tempFp_);
    if (!fp_) {
      fp_ = tempFp_;
      FailToPrint();
    }
  }
}

SafeFileWriter::~SafeFileWriter() { Discard(); }

void SafeFileWriter::Discard() noexcept {
  if (fp_ && fp_ != tempFp_) std::fclose(fp_);
  if (tempFp_) std::fclose(tempFp_);
  fp_ = tempFp_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void SafeFileWriter::FailToPrint() {
  Discard();
  throw RecoveryError(kRecoverFailToPrint);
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

void SafeFileWriter::Commit() {
  Check();
  if (std::fflush(fp_) != 0) FailToPrint();
  if (fp_ != tempFp_) {
    const int failed = std::fclose(fp_);
    // fp_ is pointed back at tempFp_ before any throw, so Discard does not close the redirect
    // stream a second time.
    fp_ = tempFp_;
    if (failed != 0) FailToPrint();
  }
  if (std::fflush(tempFp_) != 0 || fsync(fileno(tempFp_)) != 0) FailToPrint();
  const int closed = std::fclose(tempFp_);
  // Both pointers are cleared before the close result is checked, so Discard never closes them
  // again.
  fp_ = tempFp_ = nullptr;
  if (closed != 0) FailToPrint();
  if (std::rename(temp_.c_str(), destination_.c_str()) != 0) FailToPrint();
  temp_.clear();
}

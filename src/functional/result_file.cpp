/*
 * Writes a result file through a hidden temporary file beside the destination. The constructor
 * creates it and opens a stream on it, and callers print through fp(). Commit flushes, syncs,
 * closes and renames the temporary over the destination. Any failure, or destruction without
 * Commit, goes through Discard, which closes the streams and unlinks the temporary.
 */
#include "functional/result_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "base/console.hpp"
#include "base/recovery.hpp"

namespace {

// Process-wide, and read by each writer's constructor, so it affects only writers constructed
// after it is set.
ResultWriterRedirect gRedirect = nullptr;

}  // namespace

void SetResultWriterRedirect(ResultWriterRedirect redirect) { gRedirect = redirect; }

ResultFileWriter::ResultFileWriter(const std::string& folder, const std::string& name) : destination_(folder + name) {
  const std::size_t slash = destination_.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : destination_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? destination_ : destination_.substr(slash + 1);
  // For example, folder "out/" and name "r.txt" give the destination "out/r.txt" and the pattern
  // "out/.r.txt.XXXXXX", so the rename in Commit stays within one directory.
  std::string pattern = dir + "." + base + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    std::fprintf(stderr, "\ncan't open %s \n", destination_.c_str());
    Bell();
    throw RecoveryError(kRecoverFailToOpen);
  }
  // Set before any failure path, so Discard can unlink the file mkstemp created.
  temp_ = pattern;
  // umask can only be read by setting it, so the old mask is put straight back. A mask of 022
  // gives the file mode 0644, the mode a plain fopen would give it.
  const mode_t mask = umask(0);
  umask(mask);
  tempFp_ = fdopen(fd, "w");
  if (!tempFp_ || fchmod(fd, 0666 & ~mask) != 0) {
    // Without a stream, Discard cannot close the descriptor, so it is closed here.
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

ResultFileWriter::~ResultFileWriter() { Discard(); }

void ResultFileWriter::Discard() noexcept {
  // A redirect stream is closed apart from the temporary stream, and only when it differs from it.
  if (fp_ && fp_ != tempFp_) std::fclose(fp_);
  if (tempFp_) std::fclose(tempFp_);
  fp_ = tempFp_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

void ResultFileWriter::FailToPrint() {
  Discard();
  throw RecoveryError(kRecoverFailToPrint);
}

void ResultFileWriter::Check() {
  if (std::ferror(fp_)) FailToPrint();
}

void ResultFileWriter::Commit() {
  Check();
  if (std::fflush(fp_) != 0) FailToPrint();
  // The redirect stream is closed first so that its buffered text reaches the temporary before
  // that file is synced.
  if (fp_ != tempFp_) {
    const int failed = std::fclose(fp_);
    fp_ = tempFp_;
    if (failed != 0) FailToPrint();
  }
  if (std::fflush(tempFp_) != 0 || fsync(fileno(tempFp_)) != 0) FailToPrint();
  const int closed = std::fclose(tempFp_);
  // Nulled before the result is tested, so a failure leaves Discard no stream to close twice.
  fp_ = tempFp_ = nullptr;
  if (closed != 0) FailToPrint();
  if (std::rename(temp_.c_str(), destination_.c_str()) != 0) FailToPrint();
  // Cleared only after the rename succeeds, so the destructor's Discard has no name left to
  // unlink.
  temp_.clear();
}

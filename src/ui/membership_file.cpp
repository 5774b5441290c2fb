#include "ui/membership_file.hpp"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/console.hpp"

namespace {

constexpr std::size_t kShownToken = 40;

bool IsBlank(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)); }

// The next blank-delimited token (kept up to kShownToken + 1 characters, read
// whole); false at the end of the file.
bool NextToken(InputStream& s, std::string& token) {
  int c;
  do c = s.Get();
  while (IsBlank(c));
  if (c == EOF) return false;
  token.clear();
  for (; c != EOF && !IsBlank(c); c = s.Get()) {
    if (token.size() <= kShownToken) token.push_back(static_cast<char>(c));
  }
  return true;
}

bool WholeNumber(const std::string& token, int& value) {
  if (token.size() > kShownToken) return false;
  const char* text = token.c_str();
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  if (!std::isdigit(static_cast<unsigned char>(text[0])) && text[0] != '-' && text[0] != '+') return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

MembershipRead ReadMembershipFile(InputStream& file, int n, int* values) {
  MembershipRead result;
  std::vector<int> read;
  std::string token;
  while (static_cast<int>(read.size()) < n) {
    if (!NextToken(file, token)) {
      result.status = MembershipRead::kTooFew;
      result.count = static_cast<int>(read.size());
      return result;
    }
    int v = 0;
    if (!WholeNumber(token, v)) {
      result.status = MembershipRead::kNotWhole;
      result.count = static_cast<int>(read.size());
      result.token = token.substr(0, kShownToken);
      return result;
    }
    read.push_back(v);
  }
  result.count = static_cast<int>(read.size());
  if (NextToken(file, token)) {
    result.status = MembershipRead::kTooMany;
    return result;
  }
  for (int i = 0; i < n; ++i) values[i] = read[static_cast<std::size_t>(i)];
  return result;
}

void ReportMembershipProblem(const MembershipRead& read, const std::string& name, int n) {
  Bell();
  switch (read.status) {
    case MembershipRead::kTooFew:
      std::fprintf(stderr, "\nFile %s holds %d group numbers; %d OTUs need one each.\n", name.c_str(), read.count,
                   n);
      break;
    case MembershipRead::kTooMany:
      std::fprintf(stderr, "\nFile %s holds more than %d group numbers; %d OTUs need one each.\n", name.c_str(), n,
                   n);
      break;
    case MembershipRead::kNotWhole:
      std::fprintf(stderr, "\nFile %s: \"%s\" is not a whole number (group of OTU %d).\n", name.c_str(),
                   read.token.c_str(), read.count + 1);
      break;
    case MembershipRead::kOk: break;
  }
}

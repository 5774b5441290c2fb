// Reading the result files of the trait ranking in tests: lines, tab fields,
// labels, and the lines that depend on the clock masked.
#pragma once

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace traitrank_test {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

inline std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> f;
  std::string cur;
  for (char c : line) {
    if (c == '\t') {
      f.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  f.push_back(cur);
  return f;
}

inline std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  return s;
}

// The field that follows the labels of a listed subset that leaves OTUs out.
inline constexpr char kOtusLeftOutField[] = "OTUs left out (no value for any trait of the subset): ";

// The labels after the given field position, trimmed, joined by blanks (up
// to the counts of what the subset left out: OTUs, communities, pairs; and
// of the pairs of OTUs without a trait in common).
inline std::string LabelsFrom(const std::vector<std::string>& f, std::size_t first) {
  std::string out;
  for (std::size_t i = first; i < f.size(); ++i) {
    const std::string t = Trim(f[i]);
    if (t.find(" left out") != std::string::npos || t.rfind("OTU pairs without", 0) == 0) break;
    if (t.empty()) continue;
    if (!out.empty()) out += " ";
    out += t;
  }
  return out;
}

// The result file without the lines that depend on the clock (the date and
// time stamp, the elapsed time).
inline std::string MaskClock(const std::string& text) {
  std::string out;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("Elapsed time:", 0) == 0) out += "<elapsed>\n";
    else if (line.size() >= 24 && line[3] == ' ' && line[7] == ' ' && line[13] == ':' && line[16] == ':')
      out += "<date>\n";
    else out += line + "\n";
  }
  return out;
}

// One intermediate line (or row of a final table): the values it shows and
// the subset's labels.
struct Candidate {
  std::vector<double> values;
  std::string labels;
  int otusLeftOut = 0;  // the count after the labels of a final table (0 when none is printed)
};

// The count of OTUs left out printed after the labels of a row; 0 when none.
inline int OtusLeftOutOf(const std::string& line) {
  const std::size_t at = line.find(kOtusLeftOutField);
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + std::string(kOtusLeftOutField).size());
}

// The intermediate lines of a result file, in order: criterion 9
// "ro(TE)=\t..\tro(XE.T)=\tvalue\tTraits:\tlabels" (four values), the others
// "value\tlabels" (after the heading "TRC", which criterion 10 does not write).
inline std::vector<Candidate> Intermediate(const std::string& text, int criterion) {
  std::vector<Candidate> out;
  bool inBody = criterion == 10;
  for (const std::string& line : Lines(text)) {
    if (line.rfind("TRC", 0) == 0) {
      inBody = true;
      continue;
    }
    if (line.rfind("Trait subsets with", 0) == 0) break;
    if (!inBody || line.rfind("Ranking criterion value", 0) == 0) continue;
    const std::vector<std::string> f = Fields(line);
    Candidate c;
    if (criterion == 9) {
      if (f.size() < 10 || f[8] != "Traits:") continue;
      for (int i : {1, 3, 5, 7}) c.values.push_back(Trim(f[i]) == "NA" ? std::nan("") : std::atof(f[i].c_str()));
      c.labels = LabelsFrom(f, 9);
    } else {
      if (f.size() < 2) continue;
      char* end = nullptr;
      const std::string v = Trim(f[0]);
      const double x = v == "NA" ? std::nan("") : std::strtod(v.c_str(), &end);
      if (v.empty() || (v != "NA" && *end != '\0')) continue;
      c.values.push_back(x);
      c.labels = LabelsFrom(f, 1);
    }
    out.push_back(c);
  }
  return out;
}

// The rows of a final table after its heading: value and labels ("none"
// when none), in printed order.
inline std::vector<Candidate> TopList(const std::string& text, const std::string& heading) {
  std::vector<Candidate> out;
  bool in = false;
  for (const std::string& line : Lines(text)) {
    if (line.rfind(heading, 0) == 0) {
      in = true;
      continue;
    }
    if (!in || line.rfind("TRC", 0) == 0) continue;
    if (line.empty()) break;
    const std::vector<std::string> f = Fields(line);
    out.push_back({{std::atof(f[0].c_str())}, LabelsFrom(f, 1), OtusLeftOutOf(line)});
  }
  return out;
}

// Expects each piece in the text, each after the previous one.
inline void ExpectInOrder(const std::string& text, const std::vector<std::string>& pieces) {
  std::size_t at = 0;
  for (const std::string& p : pieces) {
    const std::size_t found = text.find(p, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << p;
    if (found != std::string::npos) at = found + p.size();
  }
}

// The table per size.
inline std::vector<Candidate> PerSize(const std::string& text) {
  return TopList(text, "Trait subsets with maximum rank for each number of traits:");
}

}  // namespace traitrank_test

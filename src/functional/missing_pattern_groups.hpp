// The groups of OTUs within which the permutation tests of OTUs move the
// data: the OTUs that share their pattern of missing values over the
// selected traits (which traits have no value), nested in the groups the
// user gives. A permutation then moves values only among OTUs that lack the
// same traits, so what was not observed stays where it was: missing values
// that follow sites (a trait measured on the species of some sites only)
// keep their alignment in every arrangement, as in the observed data.
//
// Conventions
// - B is OTUs x traits, a trait taking part where its selection entry is 1
//   (every column when the selection is null); -999 is a missing value.
// - Groups are numbered from 0 in ascending order of the user's label, then
//   of the first OTU (from 0) of the pattern, so that with one pattern the
//   groups and their order are the user's (the nested lists draw as with the
//   user's labels alone).
// - The occurrence-weighted form: an occurrence (an OTU present in a
//   community, abundance > 0) belongs to its OTU's group. Each OTU with an
//   occurrence takes one drawn without replacement from the occurrences of
//   its group; an OTU without any keeps its own number (no community reads
//   its row).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/combinatorics.hpp"
#include "functional/permutation_test_record.hpp"

struct MissingPatternGroups {
  std::vector<int> labels;  // nOTU group numbers, from 0
  int groups = 0;           // groups of the same user's label and pattern
  int patterns = 0;         // distinct patterns of missing values
  int alone = 0;            // OTUs alone in their group: kept in place
  // More than one pattern: the permutations are restricted by them.
  bool Restricting() const { return patterns > 1; }
  // The labels when they restrict the permutations, else null.
  const int* RestrictingLabels() const { return Restricting() ? labels.data() : nullptr; }
};

// The groups of nOTU OTUs (none when nOTU < 1; one pattern when B is null or
// no trait is selected). nesting: the user's nOTU labels, or null.
MissingPatternGroups GroupOtusByMissingTraits(int nOTU, int nTraits, const float* const* B, const int* selection,
                                              const int* nesting);

// The groups of the joint test's record: over every column of B (the
// caller leaves no -999 in the columns of traits that take no part: H sets
// them to 0), nested in the user's groups when the permutations are
// restricted to them (not with the occurrence-weighted list, which takes no
// user's groups).
MissingPatternGroups JointTestGroups(const PermTest_FunctionalPhyl_Correl_Input& in);

// The distinct lists a draw can give, compared with a bound (cap, usually
// the iterations): the exact number when it is below cap, else cap
// (base/combinatorics.hpp). One list means no OTU can move: a test has no P.
// - Plain lists (each OTU takes the row of an OTU of its group): the product
//   of the group sizes' factorials; labels null: one group of every OTU.
// - Occurrence-weighted lists, what is counted is the distinct lists of
//   OTU numbers, not the draws of occurrences. With labels of two groups or
//   more (GroupedOccurrences): per group, the distinct sequences in which
//   its OTUs with an occurrence take one occurrence each, drawn without
//   replacement from the group's occurrences (the occurrences of one OTU
//   told apart only by their OTU); the product over the groups. Otherwise
//   (the plain occurrence list): the distinct sequences in which every OTU
//   takes one of all the occurrences. With t takers and m_i occurrences of
//   OTU i this is t! [x^t] prod_i sum_{j <= m_i} x^j / j!; 0 when the
//   occurrences are fewer than the takers (no list is formed).
std::uint64_t PlainListArrangements(int nOTU, const int* labels, std::uint64_t cap);
std::uint64_t OccurrenceListArrangements(int nComm, int nOTU, const double* const* W, const int* labels,
                                         std::uint64_t cap);
std::uint64_t OccurrenceListArrangements(int nComm, int nOTU, const float* const* W, const int* labels,
                                         std::uint64_t cap);

// The distinct lists of the joint test's draws (JointTestGroups; the plain
// list within the user's groups when restricted to them, else among all),
// at most cap.
std::uint64_t JointTestArrangements(const PermTest_FunctionalPhyl_Correl_Input& in, std::uint64_t cap);
// The plain lists count the OTUs identical in everything a list moves once
// (JointTestIdenticalOtus): exchanging them changes nothing; the
// occurrence-weighted lists count them as the classes of JointTestOccurrenceDraws.
// The same up to one more than its iterations (at least 2, so that one list
// is told from several: JointTestListsCap): the test has no P when this is
// 1, and the lists limit its P when this is no more than in.nIter. Once the
// test has run, the number it found (in.listsFound), not counted again.
std::uint64_t JointTestListsUpToIterations(const PermTest_FunctionalPhyl_Correl_Input& in);
std::uint64_t JointTestListsCap(const PermTest_FunctionalPhyl_Correl_Input& in);
// The labels of the groups the plain lists keep the OTUs in (those of the
// same missing traits nested in the user's, or the user's alone), or null.
const int* JointTestListLabels(const PermTest_FunctionalPhyl_Correl_Input& in, const MissingPatternGroups& g);
// The OTUs that a list of permuted OTUs cannot tell apart: identical in
// every matrix the list moves, added one by one, so that exchanging two of
// them changes nothing. Classes(labels) gives per OTU the first OTU of the
// same group (labels, or every OTU when null) identical to it, its own
// number when none is. The rule of each kind of matrix (rows of nOTU):
// - Rows: rows equal cell for cell (values and missing values); a matrix
//   that is not there with columns finds no two OTUs identical.
// - Belonging (U to types, Q to taxa): equal rows, or, with a column per
//   OTU, rows that differ by exchanging the two OTUs' columns, those two
//   columns alike elsewhere (the composition then exchanges two columns,
//   which no resemblance between communities tells apart).
// - Resemblance (nOTU x nOTU, upper triangle and diagonal read): the two
//   rows alike outside the pair, their diagonals equal; a matrix that is not
//   there finds no two OTUs identical.
// Strict (for a list that can name an OTU twice, as the occurrence-weighted
// one): belongings by equal rows only, resemblances by the same rows, the
// pair's own entries included (a list naming one where it named the other
// reads the same values).
// Classes sorts the OTUs by prints of the rows that must be equal and, for
// the rest, compares cell by cell only pairs whose prints agree with the
// pair's own entries exchanged: about n times a row's cells of work, the
// same classes as comparing each OTU with every earlier class in full.
class IdenticalOtus {
 public:
  explicit IdenticalOtus(int nOTU, bool strict = false) : n_(nOTU > 0 ? nOTU : 0), strict_(strict) {}
  IdenticalOtus& Rows(int cols, const float* const* m);
  IdenticalOtus& Rows(int cols, const double* const* m);
  IdenticalOtus& Belonging(int cols, const float* const* m);
  IdenticalOtus& Belonging(int cols, const double* const* m);
  IdenticalOtus& Resemblance(const float* const* m);
  IdenticalOtus& Resemblance(const double* const* m);
  std::vector<int> Classes(const int* labels) const;

 private:
  struct Matrix {
    enum Kind { kRows, kBelonging, kResemblance } kind;
    int cols;
    const float* const* f;
    const double* const* d;
  };
  struct Prints;
  bool Same(const Matrix& m, int a, int b) const;
  // Whether m's rows are compared whole (equal rows), so that they can sort
  // the OTUs, rather than with the pair's own entries exchanged.
  bool Keyed(const Matrix& m) const;
  template <class T>
  bool PairPrintsAgree(const Prints& p, const T* const* m, int a, int b) const;
  int n_;
  bool strict_;
  std::vector<Matrix> matrices_;
};

// Per OTU, the first OTU of the same group (labels, or every OTU when null)
// that is identical to it in everything the joint test's list moves: the
// row of B (values and missing traits), the row of U and of Q up to the
// exchange of the two OTUs' own columns (the OTUs as types), Sb and Sf
// unchanged by exchanging the two. Its own number when none is. The
// phylogeny is judged by what the user gave (the taxa, Sf), not by its
// principal coordinates, which differ by rounding between OTUs identical in
// Sf: the same count under Mantel, RV and Procrustes. With the
// occurrence-weighted list, which can name an OTU twice, the rows of B, U
// and Q equal and the rows of Sb and Sf the same, the pair's own entries
// included (a list naming one where it named the other reads the same
// values).
std::vector<int> JointTestIdenticalOtus(const PermTest_FunctionalPhyl_Correl_Input& in, const int* labels);
// Whether the plain lists, though several, leave X = W U as it is up to the
// order of its columns: the OTUs that can take one another's place
// (JointTestListLabels) are each other's exchange in U, as where each OTU
// is its own crisp type (X is W itself), so r(XE), r(XY) and r(XZ) are the
// same in every arrangement and have no P. Never with the
// occurrence-weighted lists, which can name an OTU twice.
bool JointTestListsLeaveXUnchanged(const PermTest_FunctionalPhyl_Correl_Input& in);
// The joint test's occurrence-weighted lists (base/combinatorics.hpp
// PooledDraws): the OTUs in the groups of JointTestGroups when they restrict
// (each OTU with an occurrence takes one of its group's), else one group in
// which every OTU takes one of all the occurrences; copies, each OTU's
// occurrences (abundance > 0); classes, JointTestIdenticalOtus. Its lists
// are those the draw gives, each with the draws of occurrences giving it.
PooledDraws JointTestOccurrenceDraws(const PermTest_FunctionalPhyl_Correl_Input& in);
// The joint test's lists found once, from one set of classes of identical
// OTUs: their number up to cap (JointTestArrangements) and what enumerates
// them, the occurrence-weighted lists (JointTestOccurrenceDraws) or the
// plain ones (GroupArrangements within JointTestListLabels); SmallestP, the
// smallest P they allow (JointTestSmallestP).
struct JointTestLists {
  std::uint64_t count = 0;
  PooledDraws pooled;
  GroupArrangements plain;
  double SmallestP(bool weighted) const;
};
JointTestLists FindJointTestLists(const PermTest_FunctionalPhyl_Correl_Input& in, std::uint64_t cap);
// The smallest P the distinct lists allow when the test enumerates them:
// 1 / lists for plain lists (equally likely), the smallest probability of a
// list for occurrence-weighted ones (in.listsFound's once the test has run).
double JointTestSmallestP(const PermTest_FunctionalPhyl_Correl_Input& in, std::uint64_t lists);
// Whether the joint test enumerates its lists (from 2 to in.nIter of them:
// JointTestListsUpToIterations) instead of drawing them: plain lists each
// count 1 of the A, occurrence-weighted ones their probability.
bool JointTestEnumerates(const PermTest_FunctionalPhyl_Correl_Input& in, std::uint64_t lists);

// The report's lines on the permutations of OTUs, each naming its rule:
// - one pattern of missing traits: "Permutations of OTUs: Unrestricted", or
//   "Permutations of OTUs: Restricted within the following groups:" and the
//   line of the user's labels;
// - several patterns, within them: "Permutations of OTUs: within N groups of
//   the same missing traits; kept in place: ..." (or "of the same nesting
//   group and missing traits", then the user's labels), the OTUs alone in
//   their group named by their numbers (in.otuNumbers, else 1 to nOTU);
// - several patterns, across them (in.permuteAcrossPatterns): "Permutations
//   of OTUs: across the patterns of missing traits (every OTU
//   exchangeable)", or within the user's groups across the patterns;
// then, with one list, that no OTU can move; when the test enumerates
// them, how many, that every P is exact (for occurrence-weighted lists a sum
// of probabilities) and the smallest it can be; when
// (occurrence-weighted) lists are fewer than in.nIter, how many and the
// smallest P they allow (1 / lists).
void PrintPermutationRule(std::FILE* fp, const PermTest_FunctionalPhyl_Correl_Input& in);

// The occurrence-weighted list restricted to groups (see above), prepared
// once (labels from 0, as GroupOtusByMissingTraits numbers them): Draw
// writes list[0..nOTU-1] and allocates nothing.
class GroupedOccurrences {
 public:
  GroupedOccurrences(int nComm, int nOTU, const double* const* W, const int* labels);
  GroupedOccurrences(int nComm, int nOTU, const float* const* W, const int* labels);
  void Draw(int* list);

 private:
  template <class T>
  void Build(int nComm, int nOTU, const T* const* W, const int* labels);
  int nOTU_ = 0;
  // Per group g: its occurrences (OTU numbers from 1) pool_[poolStart_[g] ..
  // poolStart_[g + 1] - 1], reshuffled in place every draw, and the OTUs
  // (from 0, ascending) that take them, takers_[takerStart_[g] ..].
  std::vector<int> pool_, poolStart_, takers_, takerStart_;
};

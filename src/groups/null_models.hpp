// Null models of the randomization tests: random data sets made from the
// observed community data (random composition, random taxon, random
// community location), the presence sorts they start from, and the older
// forms that work on code strings, partitions and resemblance matrices.
//
// Conventions
// - Data matrices are row-pointer matrices [OTU or record][community], 0-based,
//   single precision; resemblance matrices are used in their upper triangle.
// - Presence records are rows of three values: OTU number (0-based),
//   community number (0-based), the OTU's value in that community.
// - Permutations come from the program's generator `r` (RndList, 1-based
//   lists). Single uniform draws u = rand() / 2147483647 come from the C
//   library's generator, seeded by InitRndNumberGenerator with the same seed;
//   the scale assumes glibc's RAND_MAX.
// - Code strings hold two characters per trait (the state code).
// - Sizes and indices read from records and arrays are checked: a routine
//   that meets one outside its range writes nothing further and says so by
//   its result (false or 0).
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

static_assert(RAND_MAX == 2147483647, "the null models scale rand() by glibc's RAND_MAX");

using CodeStrings = std::vector<std::string>;

// Each row's nch columns put in the priority order: entry t takes the old
// entry order[t] - 1 (order holds 1-based trait numbers). False, nothing
// changed, when an order entry lies outside 1..nch.
bool ReorderRnd(int nch, int rows, const int* order, int** lists);

// For each row i the number of nonzero values in the columns start,
// start + step, ... < nCols; the OTU numbers of order are then put in
// decreasing order of that count (equal counts keep their order).
void SortByPresenceSMW(int n, int nCols, int* order, float** data, int start, int step);

// The older exchange sort: rows i < j are exchanged (count, code string,
// data row, label) whenever row j has more nonzero values than row i.
void SortByPresence(int n, int nCols, CodeStrings& codes, float** data, std::vector<std::string>& labels);

// Random composition. out (nOTU x nComm) is zeroed, then each record is
// placed into a community of its window offset (offsets 0..step-1 take
// perStep[s] consecutive records each; the candidates of offset s are the
// communities s, s + step, ...). A community c accepts at most richness[c]
// presences and, with keepRichness 1, an OTU only once. With keepTotal 1 the
// values of community c's records are dealt out to it in a random order, so
// that c keeps its total; with 0 each value travels with its record.
//
// Two laws; a table has one of them, whatever the seed (CompositionLawOf):
// - kPlacement: records are placed one by one, each in a community drawn
//   uniformly among the candidates that can take it (drawn again while the
//   community cannot take it, after 10 x nComm refusals drawn among those
//   that can). A record that no candidate can take (a dead end) restarts
//   the whole placement with fresh draws, so the law is that of a placement
//   that succeeds. It treats communities alike; it depends on the order of
//   the records (of OTUs with equal numbers of presences, say).
// - kUniformTables (keepRichness 1 only): the uniform law over the 0/1
//   tables in which every OTU and every community keep their numbers of
//   presences (per window offset), approached by a curveball chain of
//   kCompositionTradesPerCommunity x m trades per offset of m communities,
//   started from the records' own table (else from a greedy one); each
//   OTU's values are dealt to its communities in a random order. The chain
//   treats communities and OTUs alike: its law does not depend on their
//   order.
// The choice: with keepRichness 0 no dead end can occur (kPlacement). With
// keepRichness 1 the table is placed up to kCompositionTrials times on a
// generator of its own, started from the same state for every table (the
// program's generators untouched): kPlacement when at least
// kCompositionTrialSuccesses of those placements meet no dead end, else
// kUniformTables. The trials place the records in their order with the
// communities of each window offset taken in decreasing order of richness
// (the placement reads nothing else of a community), so that every order of
// the same communities, and every numbering of the OTUs, takes the same law.
// The bound: a placement that meets no dead end with
// probability p costs 1/p attempts per random set on average; a table with
// p <= 1/32 (32 attempts or more per set) passes the trials with probability
// below 0.001, one with p <= 1/100 below 3e-7
// (tests/reference/groups_composition_law_choice.py), while one with
// p >= 1/4 fails them with probability below 0.005. The uniform law costs
// kCompositionTradesPerCommunity trades per community and per set, and the
// trials at most kCompositionTrials placements once per table.
// With diagnosis->law kUndecided the call takes the table's law (and leaves
// it there); the laws of the last few tables are remembered, so a caller that
// keeps no diagnosis makes a table's trial placements once. A law given in
// diagnosis->law is used as it is. Under kPlacement a call gives up after
// kCompositionRestartLimit restarts. The placement draws from the C
// library's generator, the uniform law from the program's generator `r`:
// where the table's law is the placement, the draws are those of the
// placement alone.
//
// Returns 1 when every record was placed; 0 when a record, the richness or
// the per-offset counts do not fit the sizes, or when the constraints cannot
// be met; then diagnosis->constraint names the constraint (null for sizes).
// diagnosis->restarts counts the dead ends met by this call.
enum class CompositionLaw { kUndecided, kPlacement, kUniformTables };
inline constexpr int kCompositionTrials = 64;
inline constexpr int kCompositionTrialSuccesses = 8;
inline constexpr int kCompositionRestartLimit = 1000000;
inline constexpr int kCompositionTradesPerCommunity = 20;
struct RandomCompositionDiagnosis {
  const char* constraint = nullptr;
  int restarts = 0;
  CompositionLaw law = CompositionLaw::kUndecided;
};
int RndCompositionGeneral(float** out, float** records, int nOTU, int nRecords, int nComm, const int* richness,
                          int step, const int* perStep, int keepRichness, int keepTotal,
                          RandomCompositionDiagnosis* diagnosis = nullptr);

// The law of the random compositions of a table (arguments as above): a
// function of which records share an OTU in their order, of the richness of
// each window offset's communities as a set, of the window and keepRichness
// alone. kUndecided when the records do not fit the sizes.
CompositionLaw CompositionLawOf(float** records, int nOTU, int nRecords, int nComm, const int* richness, int step,
                                const int* perStep, int keepRichness);

// How many of the kCompositionTrials trial placements of a table (arguments
// as above, keepRichness 1) meet no dead end, all of them made; -1 when the
// records do not fit the sizes. CompositionLawOfTrials gives the law such a
// count chooses (kPlacement from kCompositionTrialSuccesses on);
// CompositionLawOf is the law of this count.
int CompositionTrialSuccesses(float** records, int nOTU, int nRecords, int nComm, const int* richness, int step,
                              const int* perStep);
CompositionLaw CompositionLawOfTrials(int successes);

// What a randomization report says of the law of its random compositions:
// nothing when no dead end was met under the placement (the null model's
// name says it), else a line that names the law and, for the placement, the
// restarts (`restarts` in all the test's random sets).
std::string CompositionLawReport(CompositionLaw law, long restarts);

// Random community location: for each window offset s < step the columns
// s, s + step, ... < nCols are permuted (RndList) and position k of the
// class receives, in every row, the column of `in` at the class position of
// the k-th entry. `in` is read as it stood before the call (out may be in).
void RndRelLocationData(int nRows, int nCols, float** out, float** in, int step);

// Random taxon: for each trait t < nch with randomized[t] 1 every record k
// (k < n) draws a reference record d in 1..n (ceil(u x n), 0 drawn again)
// and takes trait t's two characters of codes[d - 1] into rndCodes[k].
// dependency 0: the references of a trait form a permutation of 1..n
// (a reference already given is drawn again); otherwise a record that holds
// a nonzero reference in list[k][t] keeps it and the others draw references
// no record holds yet. The references are left in list (n x nch). rndCodes
// must have the shape of codes; the traits not randomized are left as they
// are. False when a code string is too short for nch traits.
bool RndTaxon(const CodeStrings& codes, CodeStrings& rndCodes, int** list, int n, int nch, const int* randomized,
              int dependency);

// dst[k] = src[p[k] - 1] for a random permutation p of 1..n.
void RndComposition(const CodeStrings& src, CodeStrings& dst, int n);
// The same within consecutive blocks of the given sizes; false (dst
// unchanged) when the sizes do not fit n.
bool RndCompositionSMW(const CodeStrings& src, CodeStrings& dst, int n, int nBlocks, const int* sizes);

// Per window offset s and row r a random permutation of the offset's
// columns: out[r][target] = in[r][source]. With restricted 1, a positive
// value bound for a target column that has already received limits[target]
// placements makes the rest of the permutation be shuffled again
// (RndListPartial) until the value is not positive. "ERROR!!!" is written
// on standard output when fewer than two candidates remain or after 1,001
// shuffles; the value is then placed as drawn. Every placement counts for its
// target column.
void RndCompositionSMWNew(float** in, float** out, int rows, int cols, int step, int restricted, const int* limits);

// Empties every dst string, then puts each src[k] into a random empty slot
// d = ceil(u x n) - 1 whose community pairs[d][1] has not yet received the
// OTU pairs[k][0] (OTUs 0..nA-1, communities 0..nB-1). False when a pair
// lies outside those ranges or a string finds no slot in 100 x n draws.
bool RndCompositionRestricted(const CodeStrings& src, CodeStrings& dst, int** pairs, int nA, int n, int nB);
// The same, each record drawing its slot inside its own consecutive block.
bool RndCompositionRestrictedSMW(const CodeStrings& src, CodeStrings& dst, int** pairs, int nA, int nB, int nBlocks,
                                 const int* sizes);

// aOut[k] = a[p[k] - 1], bOut[k] = b[p[k] - 1] for one random permutation p.
void RndPartition(const int* a, int* aOut, const int* b, int* bOut, int n);

// One random permutation p of the n objects (RndList when nBlocks is 1, else
// RndListNested(n, nBlocks, b, a, none, c, p)); for each of the levels and
// i < j: out[l][i][j] = in[l][min - 1][max - 1] of p[i], p[j].
void RndPartitionManova(int n, int nBlocks, const int* a, const int* b, int** c, double*** in, double*** out,
                        int levels);
// The same reordering by one permutation, diagonal included (i <= j).
void RndRelLocation(double*** in, double*** out, int n, int levels);

// Test data: n rows x 100 columns of rand() / 2147483647 x 20, plus shift in
// columns 33..65 and 2 x shift in 66..99, pooled in windows of `window`
// columns into pooled (n x at least 100 columns), the squared Euclidean
// distances of the *nOut pooled columns into dist (upper triangle); then the
// raw columns are copied into the first 100 columns of pooled and every
// positive raw value, row by row, into the third field of consecutive
// records (room for n x 100 records). False, nothing written, for n < 1 or a
// window outside 1..100.
bool CreateData(int n, int* nOut, int window, int shift, float** pooled, double** dist, float** records);

// The richness of every community must be its number of positive values in
// W (nOTU x nComm), else the presence list would not hold the presences or
// the random placement could never complete: "\nfile %s " with the name of
// the formatted-data file on stderr, the bell, recovery code 2. Returns the
// number of presences.
long CheckPresenceCounts(int nOTU, int nComm, float** W, const int* richness, const std::string& dataFile);

// Option-text tables: for each multiple-choice option of the analyses, the
// texts that reports echo after a label ("Resemblance function: %s\n").
//
// A table is indexed from 0. Whether the index is the option value itself
// or the value minus one depends on the option, as noted beside each table.
// Every read goes through OptionText, which checks the index: an index
// outside the table gives the empty text, never memory beyond the table.
// The texts are the program's own, byte for byte (UTF-8 where a text holds
// a non-ASCII sign).
#pragma once

#include <cstddef>

class OptionTable;

// The text at `index`, or "" when index is outside the table.
const char* OptionText(const OptionTable& table, int index);

class OptionTable {
 public:
  template <std::size_t N>
  constexpr OptionTable(const char* const (&texts)[N]) : texts_(texts), size_(static_cast<int>(N)) {}
  constexpr int size() const { return size_; }

 private:
  const char* const* texts_;
  int size_;
  friend const char* OptionText(const OptionTable& table, int index);
};

extern const OptionTable partInfo;              // part - 1
extern const OptionTable fuzzyInfo;             // fuzzy
extern const OptionTable rese_optInfo;          // rese_opt - 1, reseCstOpt - 1
extern const OptionTable rese_typeInfo;         // reseTypeOrd, reseTypeClus, reseTypeEv, reseTypeRnd, reseTypeERank - 1
extern const OptionTable clusMethInfo;          // clusMeth, clusMethPoolCSTs
extern const OptionTable opt_roInfo;            // opt_ro - 1
extern const OptionTable rankingAlgorithmInfo;  // rankingAlgorithm - 1
extern const OptionTable poolCSToptInfo;        // poolCSTopt - 1
extern const OptionTable reseCSToptInfo;        // reseCSTopt - 1
extern const OptionTable traitBasedOptInfo;     // traitBasedOpt - 1
extern const OptionTable YesNotInfo;            // a 0/1 flag
extern const OptionTable redundancyMethInfo;    // redundancyMeth - 1
extern const OptionTable vecTrOptInfo;          // envVecTrOpt
extern const OptionTable optEnvStructInfo;      // optEnvStruct - 1
extern const OptionTable coheInfo;              // cohe - 1
extern const OptionTable groupDissMethInfo;     // groupDissMeth - 1
extern const OptionTable empir_optInfo;         // empir_opt - 1
extern const OptionTable keepRichnessInfo;      // keepRichness
extern const OptionTable keepReleveTotalInfo;   // keepReleveTotal
// opt_struct - 1. Criteria 1 to 20, then one further text numbered 21 that
// describes the dark-diversity criterion. The texts of the ranking dialog's
// codes 21 to 24 are settled with the trait ranking.
extern const OptionTable opt_structInfo;

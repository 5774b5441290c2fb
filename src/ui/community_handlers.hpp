// The handlers of the community-structures letters beyond H and K, and the
// chart handlers that the environmental-structures menu shares. Each takes
// its data from the session state, asks its settings through the dialogs,
// names the session files it reads or writes, runs one analysis, records
// which result files now exist and says where the results went.
//
// IFScatter and IFProfile tell the two menus apart by optmain1 ('V' or 'P'
// community, 'E' environmental). Levels in the settings are 1-based; the
// planes of the resemblance cube are level - 1.
#pragma once

#include <functional>

#include "dynamics/chart_titles.hpp"
#include "ui/further_analyses.hpp"

// R: resemblance of communities or of PFTs, then the offer of a
// randomization test of the community resemblances.
void IFResemblance();
// E: the structure-evaluation function, then the offer of its Mantel test.
void IFEvaluation();
// P (community menu, and environmental menu): the profile chart data.
void IFProfile();
// S (both menus): the scatter diagram data. A scores file whose blocks hold
// no axis prints "\nNo ordination axes to plot.\n" and writes nothing.
void IFScatter();
// F: the histogram data of one null frequency distribution.
void IFHistogram();
// T: the two partition dialogs, then the structured table appended to the
// report; dirtyOrig 1; the track is not saved.
void IFStructTable();
// X: the community table of one level for Tarvix or Kepra5.
void IFExportData();

// The chart routines' view of the session options and preferences.
ChartTitleContext SessionChartTitleContext();
ChartLayout SessionChartLayout();

// O: ordination of the communities on the resemblances of reseTypeOrd.
void IFOrdination();
void IFOrdination(const FurtherAnalyses& analyses);
// U: cluster analysis of communities or of the PFTs of level whichLevelCst
// (the level and its type count checked first: code 2 naming the track).
void IFCluster();
void IFCluster(const FurtherAnalyses& analyses);
// N: the two partition dialogs, then the concentration analysis; hasAOCScor
// 1 only when the analysis computed.
void IFConcentrationAn();
void IFConcentrationAn(const FurtherAnalyses& analyses);
// Z: the community dynamics menu until C; no reload between its choices.
void IFDynamics();
void IFDynamics(const FurtherAnalyses& analyses);

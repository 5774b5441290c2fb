// The console edge of the older explorations of community structures and of
// the structured table: their parameterless entry points fill the settings
// and the view from the session state, run the computing routine and write
// back what the run implies for the session. No menu letter reaches them.
#pragma once

// The explorations of the session: rcst from the run; the polythetic form
// also lowers nGrPoly[0] to the number of distinct OTUs and sets
// isHierarchical to 0.
void HierarchicalAccum();
void HierarchicalAccumPolythetic();
// The structured table of level whichLevelGrCST with the current community
// and type partitions; rcst from the run.
void StructTable();
// The ecosystem variables of the session, to the report.
void PrintEnvMatrix();

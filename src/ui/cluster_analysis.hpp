// The session's cluster analyses: the settings and data of the session handed
// to the cluster analyses of groups/cluster_analysis.hpp, with the dendrogram
// layout of the dynamics layer.
#pragma once

#include "groups/cluster_analysis.hpp"

// The clustering settings of the session: the report (whichPrinda, clusMeth,
// the print and tree preferences, the dendrogram layout), whichObj,
// reseTypeClus, the resemblance options, the record file written under the
// analysis letter U (its name left to the caller), the echoes.
ClusterSettings SessionClusterSettings();

// Communities (whichObj 'r', level whichLevelRel) or PFTs ('c', level
// whichLevelCst) clustered from rese[level - 1], which the clustering uses as
// work space.
void Cluster();
// The communities clustered from the ecosystem dissimilarity in rese[0].
void EnvCluster();

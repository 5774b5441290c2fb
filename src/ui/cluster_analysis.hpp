// The session's cluster analyses: the settings and data of the session handed
// to the cluster analyses of groups/cluster_analysis.hpp, with the dendrogram
// layout of the dynamics layer.
#pragma once

// Communities (whichObj 'r', level whichLevelRel) or PFTs ('c', level
// whichLevelCst) clustered from rese[level - 1], which the clustering uses as
// work space.
void Cluster();
// The communities clustered from the ecosystem dissimilarity in rese[0].
void EnvCluster();

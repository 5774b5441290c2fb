# The phylogeny of the example data set: cophenetic distances (million years)
# of a dated tree of the 12 grassland species, in the order of the species file.
# Run from the repository root: Rscript tests/reference/wizard_examples_phylogeny.R
library(ape)
tr <- read.tree(text = paste0(
  "(((Carex_nigra:10,Carex_nitida:10):80,((Festuca_rubra:25,Briza_media:25):10,Bromus_erectus:35):55):50,",
  "(Ranunculus_acris:125,((Trifolium_repens:50,Lotus_corniculatus:50):65,",
  "((Plantago_lanceolata:70,Thymus_pulegioides:70):30,(Achillea_millefolium:35,Leontodon_hispidus:35):65):15):10):15);"))
sp <- gsub(" ", "_", readLines("examples/grassland_species.txt"))
D <- cophenetic(tr)[sp, sp]
write.table(D, "examples/grassland_F.txt", row.names = FALSE, col.names = FALSE)
cat("Dmax:", max(D), " Carex nigra - Carex nitida scaled:", format(D[1, 2] / max(D), digits = 6), "\n")

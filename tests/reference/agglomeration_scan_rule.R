# Agglomerative clustering as the program's clusterings choose their fusions,
# for the reference scripts that cut such trees (sourced by them).
# Agglomeration with the scan rule: pairs (a, b), a < b over the current
# groups in order, a pair replaces the best only when strictly better (values
# rounded to 1e-9 so that rational ties stay ties); the merged group keeps
# a's place. Single linkage on similarities s (largest first); sum of squares
# on squared distances F (least n_a n_b F / (n_a + n_b), centroid update).
agglomerate <- function(x, method) {
  n <- nrow(x); groups <- as.list(1:n); F <- x; size <- rep(1, n); recs <- list()
  while (length(groups) > 1) {
    m <- length(groups); best <- NA; ba <- 0; bb <- 0
    for (a in 1:(m - 1)) for (b in (a + 1):m) {
      v <- if (method == "single") round(F[a, b], 9) else round(size[a] * size[b] * F[a, b] / (size[a] + size[b]), 9)
      better <- is.na(best) || (method == "single" && v > best) || (method == "ward" && v < best)
      if (better) { best <- v; ba <- a; bb <- b }
    }
    mem <- c(groups[[ba]], groups[[bb]])
    recs[[length(recs) + 1]] <- mem
    if (method == "single") {
      for (k in seq_len(m)) if (k != ba && k != bb) F[ba, k] <- F[k, ba] <- max(F[ba, k], F[bb, k])
    } else {
      N <- size[ba] + size[bb]; wa <- size[ba] / N; wb <- size[bb] / N
      for (k in seq_len(m)) if (k != ba && k != bb)
        F[ba, k] <- F[k, ba] <- wa * F[ba, k] + wb * F[bb, k] - size[ba] * size[bb] / N^2 * F[ba, bb]
      size[ba] <- N
    }
    groups[[ba]] <- mem; groups <- groups[-bb]; F <- F[-bb, -bb, drop = FALSE]; size <- size[-bb]
  }
  recs
}
# The partition into g groups: records applied in fusion order (single) or
# by rising within-group sum of squares (ward), each giving its later
# members the label of its first member; labels renumbered 1..g.
cutRecords <- function(recs, n, g, D2 = NULL) {
  o <- seq_along(recs)
  if (!is.null(D2) && n >= 3) {
    lev <- sapply(recs, function(mm) { s <- D2[mm, mm]; sum(s[upper.tri(s)]) / length(mm) })
    for (a in 1:(length(o) - 1)) for (b in (a + 1):length(o)) if (lev[o[a]] > lev[o[b]]) { t <- o[a]; o[a] <- o[b]; o[b] <- t }
  }
  p <- 1:n; cnt <- n
  for (i in o) { if (cnt == g) break; mm <- recs[[i]]; p[mm[-1]] <- mm[1]; cnt <- cnt - 1 }
  as.integer(factor(p, levels = sort(unique(p))))
}

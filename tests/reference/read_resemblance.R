# Reference matrices of the community-resemblance reader: the file lists the
# upper triangle with its diagonal row by row, which is the column-major
# order of R's lower triangle with diagonal.
v <- c(1, .2, .4, 1, .5, 1)
m <- matrix(0, 3, 3)
m[lower.tri(m, diag = TRUE)] <- v
print(m)                      # lower only: [[1,0,0],[.2,1,0],[.4,.5,1]]
full <- m + t(m) - diag(diag(m))
print(full)                   # mirrored: [[1,.2,.4],[.2,1,.5],[.4,.5,1]]

# Figures of the report tests (tests/groups/permutation_manova_report_test.cpp):
# the sums of squares of the 2 x 2 x 2 design from groups_permutation_manova.R
# (adonis2, by terms), the pseudo-F values Q / Qw and the contrast of factor A,
# written with 4 significant digits as the reports write them.
ss = {"A": 2.40125, "B": 6.94125, "C": 49.79125, "AB": 23.90625, "AC": 6.70625, "BC": 4.74125,
      "ABC": 34.53125, "Res": 108.78, "Total": 237.79875}
cells = ss["Total"] - ss["Res"]
qw = ss["Res"]
contrast_within = ss["Total"] - ss["A"]  # Q(group 1) + Q(group 2)
for name in ["A", "B", "C", "AB", "AC", "BC", "ABC"]:
    print(f"{name}: Q {ss[name]:.4g}  F {ss[name] / qw:.4g}")
print(f"cells: Q {cells:.4g}  F {cells / qw:.4g}")
print(f"within {qw:.4g}  total {ss['Total']:.4g}")
print(f"contrast A: Q {ss['A']:.4g}  within {contrast_within:.4g}  F {ss['A'] / contrast_within:.4g}")
print(f"block design Qw {qw + ss['AB'] + ss['AC'] + ss['ABC']:.4g}")

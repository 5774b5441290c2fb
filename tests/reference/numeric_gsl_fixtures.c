/* Fixtures straight from libgsl (2.7, default generator type mt19937) for
 * tests/numeric/random_test.cpp: the raw stream, gsl_rng_uniform_int-based
 * forward Fisher-Yates lists (written here from the description, on GSL's own
 * draws) and the first Gaussian variates. numeric_random.py reproduces the
 * lists from numpy's MT19937 without GSL.
 *
 * Build and run:
 *   gcc tests/reference/numeric_gsl_fixtures.c -lgsl -lgslcblas -lm -o /tmp/fx && /tmp/fx
 */
#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>
#include <stdio.h>

static gsl_rng *fresh(unsigned long seed) {
  gsl_rng *g = gsl_rng_alloc(gsl_rng_default);
  gsl_rng_set(g, seed);
  return g;
}

static void shuffle(gsl_rng *g, int n, int *list) {
  for (int i = 0; i + 1 < n; i++) {
    int j = i + (int)gsl_rng_uniform_int(g, (unsigned long)(n - i));
    int t = list[i];
    list[i] = list[j];
    list[j] = t;
  }
}

static void print_list(const char *name, int n, const int *list) {
  printf("%s:", name);
  for (int i = 0; i < n; i++) printf(" %d", list[i]);
  printf("\n");
}

static void rnd_list(gsl_rng *g, int n, int *list) {
  for (int i = 0; i < n; i++) list[i] = i + 1;
  shuffle(g, n, list);
}

int main(void) {
  int list[16];
  printf("type: %s\n", gsl_rng_default->name);
  gsl_rng *g = fresh(1);
  printf("raw seed 1:");
  for (int i = 0; i < 4; i++) printf(" %lu", gsl_rng_get(g));
  printf("\n");
  gsl_rng_free(g);

  g = fresh(1);
  rnd_list(g, 5, list);
  print_list("RndList(5) seed 1", 5, list);
  rnd_list(g, 5, list);
  print_list("RndList(5) seed 1, second", 5, list);
  gsl_rng_free(g);

  const unsigned long seeds[] = {42, 0, 4357};
  for (int s = 0; s < 3; s++) {
    g = fresh(seeds[s]);
    rnd_list(g, 5, list);
    char name[64];
    snprintf(name, sizeof name, "RndList(5) seed %lu", seeds[s]);
    print_list(name, 5, list);
    gsl_rng_free(g);
  }
  g = fresh(7);
  rnd_list(g, 10, list);
  print_list("RndList(10) seed 7", 10, list);
  gsl_rng_free(g);

  g = fresh(1);
  for (int i = 0; i < 5; i++) list[i] = i + 1;
  shuffle(g, 5, list);
  print_list("RndListSpecified 1..5 seed 1", 5, list);
  shuffle(g, 5, list);
  print_list("RndListSpecified again", 5, list);
  gsl_rng_free(g);

  g = fresh(1);
  printf("gaussian seed 1:");
  for (int i = 0; i < 3; i++) printf(" %.17g", gsl_ran_gaussian(g, 1));
  printf("\n");
  gsl_rng_free(g);
  return 0;
}
